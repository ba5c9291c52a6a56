/*
 * Forwards registration to the current TimerManager and gives callers a handle onto the shared
 * TimerState. Nothing here counts time: the handle reads the state or sets flags in it, and the
 * manager's Update acts on those flags in its next pass. An empty handle is accepted throughout.
 */
#include "engine/core/timer.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/timer_manager.h"

namespace engine {

Timer Timer::Register(float duration, std::function<void()> onComplete,
                      std::function<void(float)> onUpdate, bool isLooped, bool useRealTime,
                      Behaviour* owner) {
    if (TimerManager* m = TimerManager::Current()) {
        return m->Register(duration, std::move(onComplete), std::move(onUpdate), isLooped,
                           useRealTime, owner);
    }
    log::Error("timer not registered: no TimerManager exists (make one after the Engine)");
    auto s = std::make_shared<TimerState>();
    s->duration = std::max(duration, 0.0f);
    // A cancelled state, unlike an empty handle, makes IsCancelled() true and keeps the duration
    // readable; the closures are not stored.
    s->cancelled = true;
    return Timer(std::move(s));
}

void Timer::Cancel() {
    if (state_ && !state_->Done()) {
        // Set before the closures go, because Update tests it after a callback returns to decide
        // whether to put the closure back.
        state_->cancelled = true;
        // Let go of the closures now: they may hold references the caller wants released.
        state_->onComplete = nullptr;
        state_->onUpdate = nullptr;
    }
}

void Timer::Pause() {
    if (state_ && !state_->Done()) state_->paused = true;
}

void Timer::Resume() {
    if (state_) state_->paused = false;
}

bool Timer::IsDone() const { return !state_ || state_->Done(); }
bool Timer::IsCompleted() const { return state_ && state_->completed; }
bool Timer::IsCancelled() const { return state_ && state_->cancelled; }
bool Timer::IsOwnerDestroyed() const { return state_ && state_->ownerDestroyed; }
bool Timer::IsPaused() const { return state_ && state_->paused; }
bool Timer::IsLooped() const { return state_ && state_->looped; }
bool Timer::UsesRealTime() const { return state_ && state_->realTime; }

float Timer::Duration() const { return state_ ? state_->duration : 0.0f; }

float Timer::Elapsed() const {
    if (!state_) return 0.0f;
    // Completion is accepted slightly short of the duration, so the stored elapsed time may be a
    // hair below it.
    if (state_->completed) return state_->duration;
    // During onUpdate the raw count may have passed the end: 0.51 of a 0.5 s timer reads as 0.5.
    return static_cast<float>(std::min(state_->elapsed, static_cast<double>(state_->duration)));
}

float Timer::Remaining() const { return Duration() - Elapsed(); }

float Timer::RatioComplete() const {
    if (!state_) return 0.0f;
    // Avoids dividing zero by zero.
    if (state_->duration <= 0.0f) return 1.0f;
    return Elapsed() / state_->duration;
}

float Timer::RatioRemaining() const { return 1.0f - RatioComplete(); }

}  // namespace engine
