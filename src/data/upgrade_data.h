// data — the three upgrade ladders and the gates of the upgrade and offline-earnings offers.
//
// A ladder is indexed by the player's upgrade level L (1-based): rung L-1 holds what applies at
// level L and the price of level L+1. Levels past the ladder read the last rung.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "data/upgrade_attack.h"
#include "data/upgrade_count.h"
#include "data/upgrade_earn.h"

namespace game {

struct UpgradeData {
    int startLevel = 0;       // the offers appear only on level numbers above this
    int offlineMaxValue = 0;  // the most offline minutes that are paid
    std::vector<UpgradeCount> upgradeCountLevels;
    std::vector<UpgradeAttack> upgradeAttackLevels;
    std::vector<UpgradeEarn> upgradeEarnLevels;

    // The rung for upgrade level `level`, held to the ladder's ends (a level below 1 reads the
    // first rung). An empty ladder logs an error and yields an all-zero rung. The reference
    // stays valid until this UpgradeData is changed or destroyed.
    const UpgradeCount& GetUpgradeCountData(int level) const;
    const UpgradeAttack& GetUpgradeAttackData(int level) const;
    const UpgradeEarn& GetUpgradeEarnData(int level) const;

    int CountLevels() const { return static_cast<int>(upgradeCountLevels.size()); }
    int AttackLevels() const { return static_cast<int>(upgradeAttackLevels.size()); }
    int EarnLevels() const { return static_cast<int>(upgradeEarnLevels.size()); }
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UpgradeData, startLevel, offlineMaxValue,
                                                upgradeCountLevels, upgradeAttackLevels,
                                                upgradeEarnLevels)

}  // namespace game
