// engine/core — routines: work that continues over several frames, written as C++20 coroutines.
//
//   Routine Blink(Ref<SceneObject> o) {
//       while (true) { o->SetActive(!o->ActiveSelf()); co_await WaitSeconds{0.5f}; }
//   }
//   handle = StartRoutine(Blink(obj));
//
// A routine belongs to the behaviour that started it: it runs at once until its first wait, is
// resumed by the engine after the per-frame calls (end-of-frame waits at the end of the frame),
// and is stopped when the behaviour's object is deactivated or destroyed, or by StopRoutine. A
// routine may co_await another Routine; the outer one continues when the inner one ends.
// Stopping destroys the coroutine frame: locals are destructed, nothing after the wait runs.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace engine {

struct WaitSeconds {      // scaled game time; never ends while the time scale is 0; NaN is 0
    float seconds;
};
struct WaitUnscaled {     // real time; NaN is 0
    float seconds;
};
struct NextFrame {};      // resume in the next frame
struct EndOfFrame {};     // resume at the end of this frame, after drawing
struct WaitUntil {        // resume in the first later frame in which the predicate holds
    std::function<bool()> predicate;  // empty: an error, and the routine goes on at once
};
struct WaitFrames {       // resume after this many frames
    int frames;
};

struct RoutineTask;  // engine internal

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct WaitAwaiter {
        RoutineTask* task;
        int kind;
        double value;
        std::function<bool()> predicate;
        bool ready = false;  // no wait at all
        bool await_ready() const noexcept { return ready; }
        void await_suspend(std::coroutine_handle<>) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        WaitAwaiter await_transform(WaitSeconds w);
        WaitAwaiter await_transform(WaitUnscaled w);
        WaitAwaiter await_transform(NextFrame);
        WaitAwaiter await_transform(EndOfFrame);
        WaitAwaiter await_transform(WaitUntil w);
        WaitAwaiter await_transform(WaitFrames w);
        Routine&& await_transform(Routine&& r) { return std::move(r); }
    };

    // Awaiting a nested routine runs it in place of the caller.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle Release() { return std::exchange(h_, {}); }

private:
    Handle h_;
};

// Identifies a running routine; stale once it has ended.
struct RoutineHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
