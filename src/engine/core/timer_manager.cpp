/*
 * Owns the timer states and advances them from a hook in the engine's tween phase. Update runs the
 * callbacks, which may register, cancel or destroy things, so a pass only marks timers as done;
 * finished ones are swept out and new ones joined to the list after the loop. Handles share the
 * states and can outlive both the list and the manager.
 */
#include "engine/core/timer_manager.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"

namespace engine {
namespace {

TimerManager* g_manager = nullptr;

// Frame deltas are float sums: a 0.5 s timer in 1/60 s frames completes on its 30th frame.
constexpr double kTimeEpsilon = 1e-6;

// hasOwner is needed because a null reference alone cannot tell a timer without an owner from one
// whose owner is gone.
bool OwnerGone(const TimerState& s) {
    if (!s.hasOwner) return false;
    const Behaviour* b = s.owner.Get();
    return !b || b->IsDestroying();
}

// Ends a timer without calling it and frees its closures; the elapsed time stays readable through
// handles.
void Drop(TimerState& s, bool ownerDestroyed) {
    s.cancelled = true;
    s.ownerDestroyed = ownerDestroyed;
    s.onComplete = nullptr;
    s.onUpdate = nullptr;
}

}  // namespace

TimerManager::TimerManager() {
    assert(!g_manager && "only one TimerManager at a time");
    assert(Engine::Exists() && "make the Engine before the TimerManager");
    g_manager = this;
    timers_.reserve(64);
    if (Engine::Exists()) {
        engine_ = &Engine::Get();
        hook_ = engine_->AddHook(Phase::Tweens, [this] { Update(); });
    }
}

TimerManager::~TimerManager() {
    // The hook number means something only to the engine that issued it, which may be gone or
    // replaced by now.
    if (engine_ && Engine::Exists() && &Engine::Get() == engine_) engine_->RemoveHook(hook_);
    CancelAll();
    if (g_manager == this) g_manager = nullptr;
}

TimerManager* TimerManager::Current() { return g_manager; }

Timer TimerManager::Register(float duration, std::function<void()> onComplete,
                             std::function<void(float)> onUpdate, bool isLooped,
                             bool useRealTime, Behaviour* owner) {
    auto s = std::make_shared<TimerState>();
    // NaN and infinity become 0, so such a timer completes on its first counted frame.
    s->duration = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
    s->looped = isLooped;
    s->realTime = useRealTime;
    s->registeredFrame = Time::FrameCount();
    s->hasOwner = owner != nullptr;
    s->owner = owner;
    s->onComplete = std::move(onComplete);
    s->onUpdate = std::move(onUpdate);
    // The state is still listed, already done, and leaves with the next sweep.
    if (owner && owner->IsDestroying()) Drop(*s, true);
    (updating_ ? added_ : timers_).push_back(s);
    return Timer(std::move(s));
}

void TimerManager::CancelAll() {
    for (auto* list : {&timers_, &added_}) {
        for (auto& s : *list) {
            if (!s->Done()) Drop(*s, false);
        }
    }
}

void TimerManager::CancelAll(const Behaviour* owner) {
    for (auto* list : {&timers_, &added_}) {
        for (auto& s : *list) {
            if (!s->Done() && s->hasOwner && s->owner.Get() == owner) Drop(*s, false);
        }
    }
}

void TimerManager::PauseAll() {
    for (auto* list : {&timers_, &added_}) {
        for (auto& s : *list) {
            if (!s->Done()) s->paused = true;
        }
    }
}

void TimerManager::ResumeAll() {
    for (auto* list : {&timers_, &added_}) {
        for (auto& s : *list) s->paused = false;
    }
}

size_t TimerManager::Count() const {
    size_t n = 0;
    for (const auto* list : {&timers_, &added_}) {
        // Timers registered during the running pass count too, while done ones awaiting the sweep
        // do not.
        for (const auto& s : *list) n += s->Done() ? 0 : 1;
    }
    return n;
}

void TimerManager::Update() {
    // A callback that calls Update would otherwise count the frame twice and erase from the list
    // being walked.
    if (updating_) return;
    updating_ = true;
    const double scaled = Time::Delta();
    const double real = Time::UnscaledDelta();
    const uint64_t frame = Time::FrameCount();
    // `timers_` does not change during the pass (new timers wait in `added_`), and each state
    // is kept alive by its shared pointer while its callbacks run.
    for (const auto& sp : timers_) {
        TimerState& s = *sp;
        if (s.Done()) continue;
        if (OwnerGone(s)) {
            Drop(s, true);
            continue;
        }
        // Registration may come earlier in the same frame than this pass, and that frame's delta
        // must not count.
        if (s.paused || s.registeredFrame == frame) continue;
        s.elapsed += s.realTime ? real : scaled;
        if (s.onUpdate) {
            // Moved out while it runs, so a callback that cancels its own timer does not destroy
            // the closure that is running.
            auto fn = std::move(s.onUpdate);
            s.onUpdate = nullptr;
            fn(static_cast<float>(std::min(s.elapsed, static_cast<double>(s.duration))));
            if (!s.Done()) s.onUpdate = std::move(fn);
        }
        // onUpdate may have cancelled the timer or destroyed its owner, and then onComplete must
        // not run.
        if (s.Done() || OwnerGone(s)) {
            if (!s.Done()) Drop(s, true);
            continue;
        }
        if (s.elapsed < s.duration - kTimeEpsilon) continue;
        if (s.looped) {
            // Carry the overshoot into the next round, but complete at most once a frame.
            s.elapsed = s.duration > 0.0f ? std::fmod(s.elapsed, static_cast<double>(s.duration))
                                          : 0.0;
            // With a duration of 0.5, an elapsed 1.2 wraps to 0.2, but 0.4999999 passes the
            // tolerance test above and fmod leaves it as it is. Without this reset the next frame
            // would complete the round again almost at once.
            if (s.duration - s.elapsed <= kTimeEpsilon) s.elapsed = 0.0;
            if (s.onComplete) {
                auto fn = std::move(s.onComplete);
                s.onComplete = nullptr;
                fn();
                if (!s.Done()) s.onComplete = std::move(fn);
            }
        } else {
            // Set before the call, so the callback sees its timer as completed and a Cancel() from
            // inside it changes nothing.
            s.completed = true;
            auto fn = std::move(s.onComplete);
            s.onComplete = nullptr;
            s.onUpdate = nullptr;
            if (fn) fn();
        }
    }
    updating_ = false;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](const auto& s) { return s->Done(); }),
                  timers_.end());
    // Joined after the sweep, at the end, which keeps the timers in the order they were
    // registered.
    for (auto& s : added_) timers_.push_back(std::move(s));
    added_.clear();
}

}  // namespace engine
