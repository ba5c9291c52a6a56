// engine/core — the timer manager: owner of every Timer, counting them once per frame.
//
// Make one after the Engine and destroy it before (the application does; tests make one per
// test). The constructor hooks it into the engine's tween phase; make it before the TweenSystem so
// timers are counted before tweens, right after the delayed calls. The destructor cancels every
// timer. One manager exists at a time; Timer::Register reaches it through Current().
//
// Cost: a steady frame of running timers allocates nothing; registering one allocates its state.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/timer.h"

namespace engine {

class Engine;
class Behaviour;

class TimerManager {
public:
    TimerManager();
    ~TimerManager();
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    static TimerManager* Current();

    Timer Register(float duration, std::function<void()> onComplete,
                   std::function<void(float)> onUpdate, bool isLooped, bool useRealTime,
                   Behaviour* owner);

    // Cancels every timer, or every timer of `owner`.
    void CancelAll();
    void CancelAll(const Behaviour* owner);
    void PauseAll();
    void ResumeAll();

    // Timers not done yet.
    size_t Count() const;

    // Counts every timer for this frame. Called by the engine's tween phase.
    void Update();

private:
    std::vector<std::shared_ptr<TimerState>> timers_;
    std::vector<std::shared_ptr<TimerState>> added_;  // registered while Update runs
    Engine* engine_ = nullptr;
    int hook_ = 0;
    bool updating_ = false;
};

}  // namespace engine
