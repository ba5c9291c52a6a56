/*
 * Connects coroutine suspension to the RoutineTask that the engine resumes. A co_await on a wait
 * type becomes a WaitAwaiter through await_transform, and its await_suspend writes the kind and
 * the end of the wait into the task. Awaiting another Routine passes the task down to it, and
 * FinalAwaiter hands control back to the caller at its end. The promise's task must be set before
 * the coroutine first runs, because each awaiter copies the pointer.
 */
#include "engine/core/routine.h"

#include <cmath>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/routine_internal.h"
#include "engine/core/time.h"

namespace engine {
namespace {
// Set while the end-of-frame routines run, so a routine that waits for the end of the frame from
// there waits for the next frame's end instead of looping.
bool g_inEndOfFrame = false;
}  // namespace

void SetInEndOfFramePhase(bool in) { g_inEndOfFrame = in; }

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    RoutineTask* t = p.task;
    // A nested routine ended normally: its caller becomes the innermost frame and continues at
    // once. After an exception stopped is set, so the callers are not resumed and the whole task
    // counts as done.
    if (t && p.continuation && !t->stopped) {
        t->current = p.continuation;
        return p.continuation;
    }
    if (t) t->done = true;
    return std::noop_coroutine();
}

void Routine::WaitAwaiter::await_suspend(std::coroutine_handle<> h) noexcept {
    if (!task) return;
    task->current = h;
    task->kind = static_cast<WaitKind>(kind);
    task->frame = Time::FrameCount();
    task->predicate = std::move(predicate);
    switch (task->kind) {
        case WaitKind::Scaled: task->until = Time::SinceStart() + value; break;
        case WaitKind::Unscaled: task->until = Time::RealSinceStart() + value; break;
        // In frame 100 a wait of 3 frames gives 103.
        case WaitKind::Frames: task->until = static_cast<double>(Time::FrameCount()) + value; break;
        case WaitKind::EndOfFrame:
            task->until = static_cast<double>(Time::FrameCount() + (g_inEndOfFrame ? 1 : 0));
            break;
        default: break;
    }
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::Error("routine stopped by an exception: {}", e.what());
    } catch (...) {
        log::Error("routine stopped by an unknown exception");
    }
    // The exception ends here instead of leaving resume(); the flag makes FinalAwaiter end the
    // task.
    if (task) task->stopped = true;
}

// A NaN wait would never end: no clock reading is ever >= NaN.
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitSeconds w) {
    return {task, static_cast<int>(WaitKind::Scaled), std::isnan(w.seconds) ? 0.0 : w.seconds, {}};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitUnscaled w) {
    return {task, static_cast<int>(WaitKind::Unscaled), std::isnan(w.seconds) ? 0.0 : w.seconds, {}};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
    return {task, static_cast<int>(WaitKind::Frames), 1.0, {}};
}
// Counts below 1 become 1, so the wait cannot end in the frame it began.
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitFrames w) {
    return {task, static_cast<int>(WaitKind::Frames), static_cast<double>(w.frames < 1 ? 1 : w.frames),
            {}};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(EndOfFrame) {
    return {task, static_cast<int>(WaitKind::EndOfFrame), 0.0, {}};
}
Routine::WaitAwaiter Routine::promise_type::await_transform(WaitUntil w) {
    if (!w.predicate) {
        // Nothing could ever say it holds: rather than hang for good, go on.
        log::Error("WaitUntil without a predicate: the routine goes on at once");
        return {task, static_cast<int>(WaitKind::None), 0.0, {}, true};
    }
    return {task, static_cast<int>(WaitKind::Until), 0.0, std::move(w.predicate)};
}

// The nested coroutine was created suspended; returning its handle starts it directly. It shares
// the parent's task, so its own waits are recorded there and suspend the whole chain.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    RoutineTask* t = parent.promise().task;
    h_.promise().task = t;
    h_.promise().continuation = parent;
    if (t) t->current = h_;
    return h_;
}

}  // namespace engine
