// A speed pad ("AddSpeed"): the crowd's lead unit passing it gives every unit of the crowd
// (1 + addSpeedMul) times the crowd's forward speed for `duration` seconds. It stays and acts
// again at the next pass.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class AddSpeed : public engine::Behaviour {
  public:
    float duration = 3.0f;
    float addSpeedMul = 0.5f;
};

}  // namespace game
