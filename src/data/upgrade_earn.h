// data — one rung of the offline-earnings ladder.
#pragma once

#include <nlohmann/json.hpp>

namespace game {

struct UpgradeEarn {
    int level = 0;  // a label for designers; the rung's position is what counts
    int gain = 0;   // gold per offline minute
    int cost = 0;   // gold price of the next level
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpgradeEarn, level, gain, cost)

}  // namespace game
