// data — the random replay of old levels once the fixed maps run out.
#pragma once

#include <nlohmann/json.hpp>

namespace game {

struct UserConfig {
    // Lowest level id the replay may pick; the pool runs to the last level.
    int startRecordLevel = 0;
    // How many recently completed level ids are kept out of the pick.
    int frontLevelCount = 0;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserConfig, startRecordLevel, frontLevelCount)

}  // namespace game
