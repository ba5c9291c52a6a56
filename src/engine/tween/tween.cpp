/*
 * Implements the Tween handle: every call looks up its data by slot and generation, then reads or
 * changes that data directly. A failed lookup makes setters do nothing and getters return zero or
 * false, and setters return the handle either way so chains carry on. Only Kill goes through the
 * TweenSystem.
 */
#include "engine/tween/tween.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/tween/tween_internal.h"

namespace engine {

Tween& Tween::SetEase(Ease ease) {
    if (TweenData* d = FindTween(index_, generation_)) d->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    TweenData* d = FindTween(index_, generation_);
    // Elapsed subtracts the delay from the position, so changing it after the start would shift
    // the time already played.
    if (d && !d->started) d->delay = ValidSeconds(seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (TweenData* d = FindTween(index_, generation_)) {
        // Any negative count becomes -1 and 0 becomes 1, so -3 loops for ever and 0 plays once.
        d->loops = loops < 0 ? -1 : std::max(loops, 1);
        d->loopType = type;
    }
    return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
    if (TweenData* d = FindTween(index_, generation_)) d->unscaled = unscaled;
    return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
    TweenData* d = FindTween(index_, generation_);
    // At the start the speed in the duration field gives way to seconds, so the flag must not
    // change afterwards.
    if (!d || d->started) return *this;
    if (d->kind == TweenKind::Sequence || d->kind == TweenKind::Delay ||
        d->kind == TweenKind::ShakePosition || d->kind == TweenKind::ShakeRotation) {
        log::Warn("speed-based timing is for moves, rotations, scales and values only");
        return *this;
    }
    // The sequence laid out its timeline from this duration in seconds when it took the tween in.
    if (d->inSequence) {
        log::Warn("a tween inside a sequence cannot be speed-based; its duration stays in seconds");
        return *this;
    }
    d->speedBased = speedBased;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    TweenData* d = FindTween(index_, generation_);
    if (d && !d->started) d->relative = relative;
    return *this;
}

Tween& Tween::SetTarget(const Object* target) {
    if (TweenData* d = FindTween(index_, generation_)) {
        // Only the owner changes; the transform being moved is held separately in the subject
        // field.
        d->target = target ? target->GetHandle() : Handle{};
        d->targetKind = KindOf(target);
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    // Replaces any callback set earlier; an empty function removes it.
    if (TweenData* d = FindTween(index_, generation_)) d->onComplete = std::move(fn);
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (TweenData* d = FindTween(index_, generation_)) d->onUpdate = std::move(fn);
    return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> fn) {
    if (TweenData* d = FindTween(index_, generation_)) d->onStepComplete = std::move(fn);
    return *this;
}

void Tween::Kill(bool complete) {
    // The system is given only the slot index, so the generation has to be checked here, or a
    // stale handle could kill the slot's next tween.
    if (FindTween(index_, generation_)) TweenSystem::Current()->Kill(index_, complete);
}

void Tween::Pause() {
    if (TweenData* d = FindTween(index_, generation_)) d->paused = true;
}

void Tween::Play() {
    if (TweenData* d = FindTween(index_, generation_)) d->paused = false;
}

bool Tween::IsActive() const {
    const TweenData* d = FindTween(index_, generation_);
    return d && d->state == TweenState::Live;
}

bool Tween::IsPlaying() const {
    const TweenData* d = FindTween(index_, generation_);
    return d && d->state == TweenState::Live && !d->paused;
}

float Tween::Duration() const {
    const TweenData* d = FindTween(index_, generation_);
    if (!d) return 0.0f;
    if (d->kind == TweenKind::Sequence) return static_cast<float>(d->seqDuration);
    // Until a speed-based tween starts, this field holds a speed, so 0 is returned instead.
    return d->speedBased && !d->started ? 0.0f : d->duration;
}

float Tween::Elapsed() const {
    const TweenData* d = FindTween(index_, generation_);
    // The position counts the delay too: with a delay of 0.5, position 0.2 gives 0 and position
    // 2.0 gives 1.5.
    return d ? static_cast<float>(std::max(d->position - d->delay, 0.0)) : 0.0f;
}

int Tween::CompletedLoops() const {
    const TweenData* d = FindTween(index_, generation_);
    return d ? d->completedLoops : 0;
}

}  // namespace engine
