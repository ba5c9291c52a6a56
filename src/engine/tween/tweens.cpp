/*
 * Makes tweens by filling TweenData entries kept by the current TweenSystem, and hands back small
 * handles built from an entry's index and generation. Transform tweens pass through
 * NewTransformTween, shakes through NewShake on top of it, while value tweens, delays and
 * sequences call NewTween directly. A failure along that path comes back as a null pointer and
 * ends as an empty handle. Killing and counting make nothing: they forward to the system and
 * answer 0 when there is none.
 */
#include "engine/tween/tweens.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_internal.h"

namespace engine {
namespace {

// Logs on behalf of the factories; Kill and the counting calls ask TweenSystem::Current()
// themselves, so they stay quiet without a system.
TweenSystem* System() {
    TweenSystem* s = TweenSystem::Current();
    if (!s) log::Error("tween not made: no TweenSystem exists (make one after the Engine)");
    return s;
}

// On null no entry was made, so `index` still holds the caller's 0 and must not be used.
TweenData* NewTween(TweenKind kind, float duration, uint32_t& index) {
    TweenSystem* sys = System();
    if (!sys) return nullptr;
    TweenData& d = sys->NewTween(index);
    d.kind = kind;
    d.duration = ValidSeconds(duration);
    return &d;
}

TweenData* NewTransformTween(TweenKind kind, Transform* t, const glm::vec3& end, float duration,
                             const char* what, uint32_t& index) {
    // Checked before NewTween, so a null transform takes no entry from the system.
    if (!t) {
        log::Error("{} tween not made: the transform is null", what);
        return nullptr;
    }
    TweenData* d = NewTween(kind, duration, index);
    if (!d) return nullptr;
    d->subject = t->GetHandle();
    // The target is the transform's handle, not its scene object's, which is why Kill and CountFor
    // also pass TransformOf.
    d->target = d->subject;
    d->targetKind = TargetKind::Component;
    d->end = end;
    return d;
}

TweenData* NewShake(TweenKind kind, Transform* t, float duration, const glm::vec3& strength,
                    int vibrato, float randomness, bool snapping, bool fadeOut, uint32_t& index) {
    // A shake has no end value, so zero is passed; its reach travels in `strength`.
    TweenData* d = NewTransformTween(kind, t, glm::vec3(0.0f), duration,
                                     kind == TweenKind::ShakePosition ? "position shake"
                                                                      : "rotation shake",
                                     index);
    if (!d) return nullptr;
    d->ease = Ease::Linear;  // the legs already fade; an eased clock would bunch them up
    d->strength = strength;
    // A negative count is raised to 0: -3 is stored as 0, 10 stays 10.
    d->vibrato = std::max(vibrato, 0);
    d->randomness = randomness;
    d->snapping = snapping;
    d->fadeOut = fadeOut;
    return d;
}

void SetLink(TweenData& d, const Object* target) {
    // Null means no link: the target becomes an empty handle, and KindOf is given the null as
    // well.
    d.target = target ? target->GetHandle() : Handle{};
    d.targetKind = KindOf(target);
}

// Transform tweens carry their transform's handle, so a search by scene object needs this second
// one. Null, or an object that is not a SceneObject, gives an empty handle.
Handle TransformOf(const Object* target) {
    if (const auto* o = dynamic_cast<const SceneObject*>(target)) return o->GetTransform()->GetHandle();
    return {};
}

}  // namespace

// Holds the return itself, so it has to be a factory's last statement; `index` is read only when
// `d` is set.
#define CK_TWEEN_RETURN(d, index) return (d) ? Tween((index), (d)->generation) : Tween()

Tween Tweens::Move(Transform* t, const glm::vec3& to, float duration) {
    uint32_t i = 0;
    TweenData* d = NewTransformTween(TweenKind::Move, t, to, duration, "move", i);
    CK_TWEEN_RETURN(d, i);
}

Tween Tweens::LocalMove(Transform* t, const glm::vec3& to, float duration) {
    uint32_t i = 0;
    TweenData* d = NewTransformTween(TweenKind::LocalMove, t, to, duration, "local move", i);
    CK_TWEEN_RETURN(d, i);
}

Tween Tweens::Rotate(Transform* t, const glm::vec3& to, float duration, RotateMode mode) {
    uint32_t i = 0;
    TweenData* d = NewTransformTween(TweenKind::Rotate, t, to, duration, "rotate", i);
    // Guarded because the tween may not have been made; the macro below then returns the empty
    // handle.
    if (d) d->rotateMode = mode;
    CK_TWEEN_RETURN(d, i);
}

Tween Tweens::LocalRotate(Transform* t, const glm::vec3& to, float duration, RotateMode mode) {
    uint32_t i = 0;
    TweenData* d = NewTransformTween(TweenKind::LocalRotate, t, to, duration, "local rotate", i);
    if (d) d->rotateMode = mode;
    CK_TWEEN_RETURN(d, i);
}

Tween Tweens::Scale(Transform* t, const glm::vec3& to, float duration) {
    uint32_t i = 0;
    TweenData* d = NewTransformTween(TweenKind::Scale, t, to, duration, "scale", i);
    CK_TWEEN_RETURN(d, i);
}

Tween Tweens::Scale(Transform* t, float to, float duration) {
    // The vec3 spreads the value over the three axes (1.2 becomes 1.2, 1.2, 1.2) and picks the
    // other overload; a plain float here would make the function call itself.
    return Scale(t, glm::vec3(to), duration);
}

Tween Tweens::ShakePosition(Transform* t, float duration, float strength, int vibrato,
                            float randomness, bool snapping, bool fadeOut) {
    return ShakePosition(t, duration, glm::vec3(strength), vibrato, randomness, snapping, fadeOut);
}

Tween Tweens::ShakePosition(Transform* t, float duration, const glm::vec3& strength, int vibrato,
                            float randomness, bool snapping, bool fadeOut) {
    uint32_t i = 0;
    TweenData* d = NewShake(TweenKind::ShakePosition, t, duration, strength, vibrato, randomness,
                            snapping, fadeOut, i);
    CK_TWEEN_RETURN(d, i);
}

Tween Tweens::ShakeRotation(Transform* t, float duration, float strength, int vibrato,
                            float randomness, bool fadeOut) {
    // As in ShakePosition, the explicit vec3 selects the vector overload and gives each axis the
    // same strength.
    return ShakeRotation(t, duration, glm::vec3(strength), vibrato, randomness, fadeOut);
}

Tween Tweens::ShakeRotation(Transform* t, float duration, const glm::vec3& strength, int vibrato,
                            float randomness, bool fadeOut) {
    uint32_t i = 0;
    TweenData* d = NewShake(TweenKind::ShakeRotation, t, duration, strength, vibrato, randomness,
                            false, fadeOut, i);
    CK_TWEEN_RETURN(d, i);
}

Tween Tweens::Float(float from, float to, float duration, std::function<void(float)> setter,
                    const Object* target) {
    uint32_t i = 0;
    TweenData* d = NewTween(TweenKind::Float, duration, i);
    if (d) {
        // A single number rides in x with y and z at 0, so value tweens use the same vec3 fields
        // as transform tweens.
        d->from = glm::vec3(from, 0.0f, 0.0f);
        d->end = glm::vec3(to, 0.0f, 0.0f);
        d->floatSetter = std::move(setter);
        SetLink(*d, target);
    }
    CK_TWEEN_RETURN(d, i);
}

Tween Tweens::Int(int from, int to, float duration, std::function<void(int)> setter,
                  const Object* target) {
    uint32_t i = 0;
    TweenData* d = NewTween(TweenKind::Int, duration, i);
    if (d) {
        d->from = glm::vec3(static_cast<float>(from), 0.0f, 0.0f);
        d->end = glm::vec3(static_cast<float>(to), 0.0f, 0.0f);
        d->intSetter = std::move(setter);
        SetLink(*d, target);
    }
    CK_TWEEN_RETURN(d, i);
}

Tween Tweens::Delay(float seconds, std::function<void()> onComplete, const Object* target) {
    uint32_t i = 0;
    TweenData* d = NewTween(TweenKind::Delay, seconds, i);
    if (d) {
        // Nothing is interpolated: the duration is the wait itself, and the work sits in
        // onComplete.
        d->ease = Ease::Linear;
        d->onComplete = std::move(onComplete);
        SetLink(*d, target);
    }
    CK_TWEEN_RETURN(d, i);
}

Sequence Tweens::NewSequence() {
    uint32_t i = 0;
    TweenData* d = NewTween(TweenKind::Sequence, 0.0f, i);
    if (d) d->ease = Ease::Linear;
    // Written out because the macro builds a Tween, not a Sequence.
    return d ? Sequence(i, d->generation) : Sequence();
}

#undef CK_TWEEN_RETURN

int Tweens::Kill(const Object* target, bool complete) {
    TweenSystem* sys = TweenSystem::Current();
    // A null target returns here, so it does not stand for the tweens made without one, whose
    // target handle is empty.
    if (!sys || !target) return 0;
    return sys->KillTarget(target->GetHandle(), TransformOf(target), complete);
}

int Tweens::KillAll(bool complete) {
    TweenSystem* sys = TweenSystem::Current();
    return sys ? sys->KillAll(complete) : 0;
}

int Tweens::CountFor(const Object* target) {
    TweenSystem* sys = TweenSystem::Current();
    if (!sys || !target) return 0;
    return sys->CountTarget(target->GetHandle(), TransformOf(target));
}

int Tweens::ActiveCount() {
    TweenSystem* sys = TweenSystem::Current();
    return sys ? sys->ActiveCount() : 0;
}

}  // namespace engine
