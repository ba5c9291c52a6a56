// data — the random replay of old levels once the fixed maps run out.
#pragma once

#include <nlohmann/json.hpp>

namespace game {

struct UserConfig {
    int startRecordLevel = 0;  // lowest level id the replay may pick; the pool runs to the last level
    int frontLevelCount = 0;   // recently completed level ids kept out of the pick
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserConfig, startRecordLevel, frontLevelCount)

}  // namespace game
