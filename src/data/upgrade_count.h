// data — one rung of the starting-crowd-size ladder.
#pragma once

#include <nlohmann/json.hpp>

namespace game {

struct UpgradeCount {
    int level = 0;  // a label for designers; the rung's position is what counts
    int num = 0;    // units the player's crowd starts a level with at this upgrade level
    int cost = 0;   // gold price of the next level
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpgradeCount, level, num, cost)

}  // namespace game
