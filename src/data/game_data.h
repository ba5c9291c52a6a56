// data — the configuration tree read from the resource "game_data".
//
// Read-only once loaded (DataManager builds it, DataCenter holds it as G::dc.gd). The file's
// keys are the field names below, matched case-sensitively; the three dictionaries are built
// by Init() and are not in the file.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/ads_config.h"
#include "data/boss_data.h"
#include "data/level_data.h"
#include "data/map_data.h"
#include "data/reward_config.h"
#include "data/unlock_data.h"
#include "data/upgrade_data.h"
#include "data/user_config.h"

namespace game {

struct GameData {
    std::vector<LevelData> levels;  // play order: entry i is level number i + 1
    AdsConfig adsConfig;
    UpgradeData upgradeData;
    std::vector<BossData> bossDatas;  // entry i is the boss of level number i + 1
    std::vector<MapData> mapDatas;
    RewardConfig rewardConfig;
    UserConfig userConfig;
    std::vector<UnlockData> unlock;

    // Built by Init(): every entry under its id; a repeated id replaces the earlier entry.
    std::unordered_map<int, LevelData> levelDict;
    std::unordered_map<int, MapData> mapDict;
    std::unordered_map<int, UnlockData> unlockDict;

    // Fills the dictionaries from the arrays (clearing what they held). Call once after parsing.
    void Init();

    // The entry at position curLevel - 1; past the table (or below 1) a fresh empty record
    // (id 0, mapId 0) that is not stored. Callers fold the level number into the table first.
    LevelData GetLevelData(int curLevel) const;
    static LevelData FakeLevelData(int curLevel);

    // The boss of level number `curLevel` (raw, not folded): levels past the table fight the
    // last entry, levels below 1 the first. An empty table logs an error and yields a boss with
    // 0 hit points. The reference stays valid until this GameData is changed or destroyed.
    const BossData& GetBossData(int curLevel) const;

    // Lookups by id; nullptr when the id is not present. Pointers stay valid until Init() runs
    // again or this GameData is changed or destroyed.
    const LevelData* FindLevel(int id) const;
    const MapData* FindMap(int id) const;
    const UnlockData* FindUnlock(int id) const;
    bool HasLevel(int id) const { return levelDict.count(id) != 0; }
    bool HasMap(int id) const { return mapDict.count(id) != 0; }
    bool HasUnlock(int id) const { return unlockDict.count(id) != 0; }
    int LevelCount() const { return static_cast<int>(levelDict.size()); }
    int MapCount() const { return static_cast<int>(mapDict.size()); }
    int UnlockCount() const { return static_cast<int>(unlockDict.size()); }

    // Content checks a shipped file must pass (level ids equal positions + 1, every fixed map
    // exists, map names set, gate multipliers of at least 2, non-negative crowd sizes, boss and
    // ladder tables non-empty, unlock ids 1, 2, 3 ... at rising levels, a replay pool below the
    // last level with at least one fixed map).
    // Returns one readable line per problem, empty when the data is sound. Needs Init() first.
    std::vector<std::string> Validate() const;
};

// The file's keys only; the dictionaries are derived.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GameData, levels, adsConfig, upgradeData, bossDatas,
                                                mapDatas, rewardConfig, userConfig, unlock)

}  // namespace game
