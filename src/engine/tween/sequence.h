// engine/tween — a sequence: tweens and callbacks laid out on one timeline and played as one tween.
//
//   Sequence s = Tweens::NewSequence();
//   s.Append(Tweens::Scale(t, 0.5f, 0.01f))     // 0.00 .. 0.01
//    .Append(Tweens::Scale(t, 1.2f, 0.5f))      // 0.01 .. 0.51
//    .Append(Tweens::Scale(t, 1.0f, 0.2f))      // 0.51 .. 0.71
//    .AppendCallback([] { ... });              // at 0.71
//
// The sequence owns the tweens put into it: they leave the system's own list and are driven by
// the sequence's clock (its time scale setting, delay, loops and pauses; theirs are ignored).
// Each nested tween reads its start value when the timeline reaches it. Items are played in order
// of their start time, items with the same time in the order they were added; when a long frame
// crosses several items they all run, in that order, so a callback after a tween sees the tween's
// end value. A nested tween whose target is destroyed drops out and the rest plays on; the
// sequence itself dies with its own target, which is the first target of the tweens put into it
// unless SetTarget names another.
//
// Layout is fixed once the sequence starts (its first update): later Append/Join/Insert calls are
// refused. A tween already started, already in a sequence, or looping for ever cannot be nested
// (looping for ever is taken as one loop). Sequences play forwards: Yoyo loops are played as
// Restart loops, and SetEase has no effect on a sequence's clock.
//
// Times given in seconds (Insert, AppendInterval, InsertCallback) that are negative or not finite
// are taken as 0.
//
// Kill(true) plays the rest of the timeline at once: every nested tween jumps to its end and every
// callback not yet reached runs, in order, then OnComplete.
#pragma once

#include <functional>

#include "engine/tween/tween.h"

namespace engine {

class Sequence : public Tween {
public:
    Sequence() = default;

    // Adds `t` at the end of the timeline.
    Sequence& Append(Tween t);
    // Adds `t` at the start time of the item added last (to play alongside it).
    Sequence& Join(Tween t);
    // Adds `t` at `atSeconds` from the start of the timeline.
    Sequence& Insert(float atSeconds, Tween t);
    // Adds an empty stretch at the end.
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float atSeconds, std::function<void()> fn);

    // The Tween settings, returning the sequence for chaining.
    Sequence& SetDelay(float seconds) { Tween::SetDelay(seconds); return *this; }
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) {
        Tween::SetLoops(loops, type);
        return *this;
    }
    Sequence& SetUnscaled(bool unscaled = true) { Tween::SetUnscaled(unscaled); return *this; }
    Sequence& SetTarget(const Object* target) { Tween::SetTarget(target); return *this; }
    Sequence& OnComplete(std::function<void()> fn) {
        Tween::OnComplete(std::move(fn));
        return *this;
    }
    Sequence& OnUpdate(std::function<void()> fn) {
        Tween::OnUpdate(std::move(fn));
        return *this;
    }
    Sequence& OnStepComplete(std::function<void()> fn) {
        Tween::OnStepComplete(std::move(fn));
        return *this;
    }

private:
    friend class Tweens;
    Sequence(uint32_t index, uint32_t generation) : Tween(index, generation) {}
};

}  // namespace engine
