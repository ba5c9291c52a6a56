// A unit's animation state, as the unit itself keeps track of it.
#pragma once

#include <cstdint>

namespace game {

enum class AnimationStatus : int32_t { None = 0, Idle = 1, Run = 2, Dance = 3, Attack = 4 };

}  // namespace game
