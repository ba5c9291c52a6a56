// The companion of every pooled object: the pool it belongs to and an optional lifetime after
// which it goes back by itself.
#pragma once

#include <string>

#include "engine/core/behaviour.h"

namespace game {

class ObjectInfo : public engine::Behaviour {
public:
    float lifetime = 0.0f;  // seconds after activation; 0 or less: never
    std::string poolName;

    void OnEnable() override;

private:
    engine::Routine ReturnLater(float seconds);
};

}  // namespace game
