/*
 * Looks up the rung of an upgrade ladder for a player's level. The three getters share one
 * template, which clamps the level and supplies a fallback for an empty ladder.
 */
#include "data/upgrade_data.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace game {

namespace {

template <class Rung>
const Rung& ClampedRung(const std::vector<Rung>& ladder, int level, const char* ladderName) {
    if (ladder.empty()) {
        // Static because the caller receives a reference that must outlive this call.
        static const Rung kEmpty{};
        spdlog::error("game_data: upgradeData.{} is empty; using an all-zero rung for level {}",
                      ladderName, level);
        return kEmpty;
    }
    const int count = static_cast<int>(ladder.size());
    // With 5 rungs, level 0 gives index 0, level 3 index 2 and level 9 index 4.
    const int index = std::clamp(level, 1, count) - 1;
    return ladder[static_cast<size_t>(index)];
}

}  // namespace

const UpgradeCount& UpgradeData::GetUpgradeCountData(int level) const {
    return ClampedRung(upgradeCountLevels, level, "upgradeCountLevels");
}

const UpgradeAttack& UpgradeData::GetUpgradeAttackData(int level) const {
    return ClampedRung(upgradeAttackLevels, level, "upgradeAttackLevels");
}

const UpgradeEarn& UpgradeData::GetUpgradeEarnData(int level) const {
    return ClampedRung(upgradeEarnLevels, level, "upgradeEarnLevels");
}

}  // namespace game
