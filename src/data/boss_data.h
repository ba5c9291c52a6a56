// data — the boss of one level number.
#pragma once

#include <nlohmann/json.hpp>

namespace game {

struct BossData {
    int id = 0;       // a label: the entry's position picks the level, not this value
    float HP = 0.0f;  // hit points, also the full value of the HP bar
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BossData, id, HP)

}  // namespace game
