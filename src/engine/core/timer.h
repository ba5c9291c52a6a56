// engine/core — a timer: a duration counted in game or real time, with a completion call, an
// optional per-frame call, looping, and an owning behaviour.
//
//   Timer t = Timer::Register(2.0f, [this] { Reload(); }, nullptr, false, false, this);
//   t.Pause(); t.Resume(); t.Remaining(); t.Cancel();
//
// Timers are counted by the TimerManager (timer_manager.h) once per frame, in the engine's tween
// phase (after routines and delayed calls, before tweens when the manager is made before the
// TweenSystem, as the application does). Like delayed calls, the frame in which a timer is
// registered does not count towards it. Each counted frame: the elapsed time grows by the frame's
// delta (Time::Delta(), or Time::UnscaledDelta() for real time, so game-time timers stand still at
// time scale 0), then onUpdate(elapsed) runs, then, once elapsed reaches the duration,
// onComplete. A looped timer then starts its next round with the overshoot carried over (it
// completes at most once per frame); a plain one is done.
//
// Owner: a timer registered with an owner belongs to it. It keeps counting while the owner is
// disabled or inactive, and is dropped without further calls once the owner is destroyed (from
// the frame Destroy() is called in). A timer without an owner runs until it completes or is
// cancelled.
//
// A Timer is a small shared handle: copies refer to the same timer, and a handle stays readable
// after its timer is done. A default Timer is empty and reads as done. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/object.h"

namespace engine {

class Behaviour;
struct TimerState;

class Timer {
public:
    Timer() = default;

    // Registers a timer with the TimerManager. `duration` in seconds (negative is taken as 0:
    // it completes on its first counted frame). Without a TimerManager it logs an error and
    // returns a timer that is already cancelled.
    static Timer Register(float duration, std::function<void()> onComplete,
                          std::function<void(float)> onUpdate = nullptr, bool isLooped = false,
                          bool useRealTime = false, Behaviour* owner = nullptr);

    // Stops the timer for good; no further calls. Safe on a done or empty timer.
    void Cancel();
    // A paused timer does not count and gets no calls.
    void Pause();
    void Resume();

    bool IsDone() const;       // completed (plain timers), cancelled, or its owner destroyed
    bool IsCompleted() const;  // a plain timer that reached its duration
    bool IsCancelled() const;  // Cancel(), or dropped with its owner
    bool IsOwnerDestroyed() const;
    bool IsPaused() const;
    bool IsLooped() const;
    bool UsesRealTime() const;

    float Duration() const;
    // Seconds counted in the current round (a completed timer reads its duration).
    float Elapsed() const;
    float Remaining() const;       // Duration() - Elapsed()
    float RatioComplete() const;   // Elapsed() / Duration(); 1 for a zero duration
    float RatioRemaining() const;  // 1 - RatioComplete()

    explicit operator bool() const { return state_ != nullptr; }
    bool operator==(const Timer& o) const { return state_ == o.state_; }

private:
    friend class TimerManager;
    explicit Timer(std::shared_ptr<TimerState> s) : state_(std::move(s)) {}
    std::shared_ptr<TimerState> state_;
};

// Internal: what a timer carries. Touched by the TimerManager only.
struct TimerState {
    float duration = 0.0f;
    double elapsed = 0.0;
    bool looped = false;
    bool realTime = false;
    bool paused = false;
    bool completed = false;
    bool cancelled = false;
    bool ownerDestroyed = false;
    bool hasOwner = false;
    uint64_t registeredFrame = 0;
    Ref<Behaviour> owner;
    std::function<void()> onComplete;
    std::function<void(float)> onUpdate;

    bool Done() const { return completed || cancelled; }
};

}  // namespace engine
