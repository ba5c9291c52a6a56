// Runs an action once after a delay from anywhere in the code, hosting the wait on a root object
// "_DelayProcessor" of the active scene (so pending calls die with the scene).
#pragma once

#include <functional>

#include "engine/core/behaviour.h"

namespace game {

class DelayProcessor : public engine::Behaviour {
public:
    static void DelayProcess(float time, std::function<void()> action);
    void DelayProcessFunc(float time, std::function<void()> action);

private:
    engine::Routine Run(float time, std::function<void()> action);
};

}  // namespace game
