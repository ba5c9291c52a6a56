// engine/tween — a tween: a handle to one running animation of a value.
//
// Tweens are made by the factories of `Tweens` (tweens.h) and owned by the TweenSystem, which
// advances every live tween once per frame in the engine's tween phase (after routines and delayed
// calls, before the late per-frame calls). A `Tween` is a small value (a slot index and a
// generation): copy it, keep it across frames, compare it. Once its tween has ended (completed or
// killed) the handle goes stale: IsActive() reads false and every call on it does nothing, so a
// stale handle is always safe to use.
//
// Life of a tween:
//   made           the frame it is made in does not advance it (like delayed calls and waits)
//   delay          SetDelay seconds, counted on the tween's own clock
//   start          the start value is read from its target now, not when it was made, so a
//                  tween appended to a sequence starts from where the previous step left off
//   play           each frame: the value is set, then OnUpdate
//   loops          after each loop OnStepComplete; Restart jumps back to the start value, Yoyo
//                  plays the next loop backwards. At most 100 loops complete in one update (a
//                  loop far shorter than a frame); the rest complete on the next updates
//   complete       the end value is set exactly, then OnComplete once, then the tween is dead
//   killed         Kill(): the value stays where it is and no callback runs; Kill(true): jumps to
//                  the end value and runs OnComplete once
// A tween whose target (a transform, or any object given to SetTarget) is destroyed dies quietly,
// without callbacks, at its next update. Clocks: scaled game time by default (a time scale of 0
// freezes it); SetUnscaled() uses real time.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/tween/ease.h"

namespace engine {

class Object;

enum class LoopType : uint8_t {
    Restart,  // every loop plays from the start value to the end value
    Yoyo,     // odd loops play back from the end value to the start value
};

// How a rotation tween reads its Euler angles.
enum class RotateMode : uint8_t {
    Fast,           // each angle takes the shorter way round (never more than 180 degrees)
    FastBeyond360,  // the angles are interpolated as given: 0 -> 720 spins twice
};

class Tween {
public:
    Tween() = default;

    // ---- settings (chainable; give them right after making the tween) ------------------------
    Tween& SetEase(Ease ease);
    // Seconds to wait before starting (negative or non-finite: none). Ignored once the tween has
    // started.
    Tween& SetDelay(float seconds);
    // `loops` plays in all; -1 loops for ever (such a tween ends only by Kill). Ignored inside a
    // sequence once the sequence has started.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Real time instead of game time: keeps running while the time scale is 0.
    Tween& SetUnscaled(bool unscaled = true);
    // The duration given to the factory is read as a speed (units, degrees or value per second);
    // the duration follows from the distance when the tween starts. Not inside sequences.
    Tween& SetSpeedBased(bool speedBased = true);
    // The end value is read as an offset from the start value.
    Tween& SetRelative(bool relative = true);
    // The object this tween belongs to: Tweens::Kill(object) finds it, and the tween dies quietly
    // when the object is destroyed. Transform tweens have their transform as target already.
    Tween& SetTarget(const Object* target);

    Tween& OnComplete(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);
    Tween& OnStepComplete(std::function<void()> fn);

    // ---- control --------------------------------------------------------------------------------
    // Without `complete` the value stays where it is and no callback runs. With it the tween
    // jumps to its end value (for a tween that loops for ever: the end of the loop it is in,
    // which for a backward Yoyo loop is the start value) and OnComplete runs once. A tween inside a sequence is controlled by its sequence: killing it
    // directly is refused.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }
    void Pause();
    void Play();

    // ---- state -------------------------------------------------------------------------------------
    bool IsActive() const;   // live: not completed, not killed
    bool IsPlaying() const;  // live and not paused
    // Length of one loop in seconds (for a speed-based tween: once it has started).
    float Duration() const;
    // Seconds played of the tween since it started, delay excluded, over all loops.
    float Elapsed() const;
    int CompletedLoops() const;

    explicit operator bool() const { return IsActive(); }
    bool operator==(const Tween&) const = default;

protected:
    friend class TweenSystem;
    friend class Sequence;
    friend class Tweens;
    Tween(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}

    uint32_t index_ = 0;  // 0 is never a live slot
    uint32_t generation_ = 0;
};

}  // namespace engine
