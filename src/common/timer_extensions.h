// Timers owned by a behaviour: dropped with it.
#pragma once

#include <functional>

#include "engine/core/timer.h"

namespace game {

class TimerExtensions {
public:
    static engine::Timer AttachTimer(engine::Behaviour* behaviour, float duration,
                                     std::function<void()> onComplete,
                                     std::function<void(float)> onUpdate = nullptr,
                                     bool isLooped = false, bool useRealTime = false);
};

}  // namespace game
