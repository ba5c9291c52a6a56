/*
 * Forwards to engine::Timer::Register with the behaviour as the last argument, which ties the
 * timer to its owner; both callbacks are moved on, not copied.
 */
#include "common/timer_extensions.h"

namespace game {

engine::Timer TimerExtensions::AttachTimer(engine::Behaviour* behaviour, float duration,
                                           std::function<void()> onComplete,
                                           std::function<void(float)> onUpdate, bool isLooped,
                                           bool useRealTime) {
    return engine::Timer::Register(duration, std::move(onComplete), std::move(onUpdate), isLooped,
                                   useRealTime, behaviour);
}

}  // namespace game
