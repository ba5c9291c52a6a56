// engine/core internal — the state of one running routine, shared by routine.cpp and engine.cpp.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {

enum class WaitKind : int { None = 0, Scaled, Unscaled, Frames, EndOfFrame, Until };

struct RoutineTask {
    uint32_t id = 0;
    Ref<Behaviour> owner;
    const Behaviour* ownerRaw = nullptr;  // for matching after the owner is gone
    std::coroutine_handle<> root;         // the outermost frame; destroying it ends the routine
    std::coroutine_handle<> current;      // the innermost frame, resumed next
    WaitKind kind = WaitKind::None;
    double until = 0.0;                   // time or frame number to resume at
    uint64_t frame = 0;                   // frame in which the wait began
    std::function<bool()> predicate;
    bool done = false;
    bool stopped = false;
    bool running = false;
};

}  // namespace engine
