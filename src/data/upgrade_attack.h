// data — one rung of the unit-attack ladder.
#pragma once

#include <nlohmann/json.hpp>

namespace game {

struct UpgradeAttack {
    int level = 0;     // a label for designers; the rung's position is what counts
    float atk = 0.0f;  // attack of every unit of the player's crowd at this upgrade level
    int cost = 0;      // gold price of the next level
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpgradeAttack, level, atk, cost)

}  // namespace game
