/*
 * Builds a sequence's timeline as a list of items sorted by start time. Each call first checks
 * that the layout is still open, then works out a start time and inserts a callback or a nested
 * tween. Two running values place the next item: seqDuration, the end of the timeline, and
 * lastStart, where Join puts its tween.
 */
#include "engine/tween/sequence.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/tween/tween_internal.h"

namespace engine {
namespace {

// The sequence's data when its layout may still change, else nullptr (with a warning).
TweenData* Open(uint32_t index, uint32_t generation) {
    TweenData* s = FindTween(index, generation);
    // A stale handle is ignored silently; the warning is kept for a live sequence whose layout is
    // closed.
    if (!s || s->state != TweenState::Live || s->kind != TweenKind::Sequence) return nullptr;
    // The position includes the delay, so a sequence still waiting out its delay is already
    // closed.
    if (s->started || s->position > 0.0 || s->inSequence) {
        log::Warn("a sequence cannot be changed once it has started or been put in another");
        return nullptr;
    }
    return s;
}

// The binary search needs the list already sorted. With starts 0, 0.5, 0.5, a new 0.5 goes last
// and a new 0.2 goes second.
void InsertItem(TweenData& s, SequenceItem item) {
    // After every item with the same start: equal times play in the order they were added.
    auto at = std::upper_bound(s.items.begin(), s.items.end(), item.start,
                               [](double v, const SequenceItem& it) { return v < it.start; });
    s.items.insert(at, std::move(item));
}

// Takes the tween at `childIndex` into sequence `s` at `start`. False when it cannot be nested.
bool Nest(TweenData& s, uint32_t seqIndex, uint32_t childIndex, uint32_t childGeneration,
          double start, double& span) {
    // Both refusals come before any change, so on false the child and the sequence are as they
    // were.
    TweenData* c = FindTween(childIndex, childGeneration);
    if (!c || c->state != TweenState::Live) {
        log::Warn("a dead tween cannot be put in a sequence");
        return false;
    }
    if (childIndex == seqIndex || c->inSequence || c->started || c->position > 0.0) {
        log::Warn("a tween that has started or is already in a sequence cannot be put in one");
        return false;
    }
    // A loop count of -1 would also make the span computed below negative.
    if (c->loops < 0) {
        log::Warn("a tween that loops for ever plays once inside a sequence");
        c->loops = 1;
    }
    // The span is needed now, but a speed gives seconds only once the distance is known at the
    // start.
    if (c->speedBased) {
        log::Warn("a speed-based tween inside a sequence takes its duration as seconds");
        c->speedBased = false;
    }
    TweenSystem::Current()->Adopt(childIndex);
    if (s.targetKind == TargetKind::None && c->targetKind != TargetKind::None) {
        s.target = c->target;
        s.targetKind = c->targetKind;
    }
    span = static_cast<double>(c->delay) + static_cast<double>(c->duration) * c->loops;
    SequenceItem item;
    item.start = start;
    item.span = span;
    item.index = childIndex;
    InsertItem(s, std::move(item));
    return true;
}

}  // namespace

Sequence& Sequence::Append(Tween t) {
    TweenData* s = Open(index_, generation_);
    if (!s) return *this;
    const double start = s->seqDuration;
    double span = 0.0;
    if (Nest(*s, index_, t.index_, t.generation_, start, span)) {
        s->lastStart = start;
        s->seqDuration = start + span;
    }
    return *this;
}

Sequence& Sequence::Join(Tween t) {
    TweenData* s = Open(index_, generation_);
    if (!s) return *this;
    const double start = s->lastStart;
    double span = 0.0;
    if (Nest(*s, index_, t.index_, t.generation_, start, span)) {
        // A joined tween may end before the timeline does, so the end only ever moves later.
        s->seqDuration = std::max(s->seqDuration, start + span);
    }
    return *this;
}

Sequence& Sequence::Insert(float atSeconds, Tween t) {
    TweenData* s = Open(index_, generation_);
    if (!s) return *this;
    const double start = ValidSeconds(atSeconds);
    double span = 0.0;
    if (Nest(*s, index_, t.index_, t.generation_, start, span)) {
        // A Join after this plays alongside the inserted tween, while Append still goes to the end
        // of the timeline.
        s->lastStart = start;
        s->seqDuration = std::max(s->seqDuration, start + span);
    }
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (TweenData* s = Open(index_, generation_)) {
        // No item is stored, only the end moves. After a 1 s tween and a 0.5 s interval, Join
        // starts at 1.0 and Append at 1.5.
        s->lastStart = s->seqDuration;
        s->seqDuration += ValidSeconds(seconds);
    }
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (TweenData* s = Open(index_, generation_)) {
        SequenceItem item;
        // A callback takes no time, so the next Append starts at this same time but runs after it.
        item.start = s->seqDuration;
        item.callback = std::move(fn);
        s->lastStart = item.start;
        InsertItem(*s, std::move(item));
    }
    return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
    if (TweenData* s = Open(index_, generation_)) {
        SequenceItem item;
        item.start = ValidSeconds(atSeconds);
        item.callback = std::move(fn);
        s->lastStart = item.start;
        // A callback placed past the end lengthens the timeline to reach it.
        s->seqDuration = std::max(s->seqDuration, item.start);
        InsertItem(*s, std::move(item));
    }
    return *this;
}

}  // namespace engine
