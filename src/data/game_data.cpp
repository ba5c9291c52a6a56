/*
 * Indexes the configuration arrays by id and answers lookups by position or by id. Init copies the
 * entries into the dictionaries; the id lookups, the counts and parts of Validate read those
 * copies, so they find nothing before Init and go stale when an array changes after it.
 * GetLevelData and GetBossData read the arrays directly and work without Init. Validate modifies
 * nothing and returns its findings as text.
 */
#include "data/game_data.h"

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>

namespace game {

// Clearing first lets a repeated run drop ids that have left the arrays. Assigning through
// operator[] makes the later of two equal ids win, so maps with ids 1, 2, 2 give a MapCount of 2.
void GameData::Init() {
    levelDict.clear();
    mapDict.clear();
    unlockDict.clear();
    for (const LevelData& level : levels) levelDict[level.id] = level;
    for (const MapData& map : mapDatas) mapDict[map.id] = map;
    for (const UnlockData& u : unlock) unlockDict[u.id] = u;
}

LevelData GameData::GetLevelData(int curLevel) const {
    // Checked while still signed, because a negative index cast to size_t would become huge. With
    // 5 levels, 1 to 5 read indexes 0 to 4, while 0 and 6 get the empty record.
    if (curLevel < 1 || curLevel > static_cast<int>(levels.size())) return FakeLevelData(curLevel);
    return levels[static_cast<size_t>(curLevel - 1)];
}

LevelData GameData::FakeLevelData(int /*curLevel*/) {
    return LevelData{};
}

const BossData& GameData::GetBossData(int curLevel) const {
    if (bossDatas.empty()) {
        // Static, since the returned reference must outlive the call.
        static const BossData kNoBoss{};
        spdlog::error("game_data: bossDatas is empty; the boss of level {} has 0 hit points",
                      curLevel);
        return kNoBoss;
    }
    const int count = static_cast<int>(bossDatas.size());
    // With 3 bosses, level 0 reads index 0 and level 9 reads index 2. An empty table has to return
    // earlier: std::clamp is undefined when its upper bound, 0 here, lies below the lower bound 1.
    return bossDatas[static_cast<size_t>(std::clamp(curLevel, 1, count) - 1)];
}

const LevelData* GameData::FindLevel(int id) const {
    // The pointer leads to the dictionary's copy, not to the entry in `levels`.
    auto it = levelDict.find(id);
    return it == levelDict.end() ? nullptr : &it->second;
}

const MapData* GameData::FindMap(int id) const {
    auto it = mapDict.find(id);
    return it == mapDict.end() ? nullptr : &it->second;
}

const UnlockData* GameData::FindUnlock(int id) const {
    auto it = unlockDict.find(id);
    return it == unlockDict.end() ? nullptr : &it->second;
}

// Without Init the dictionaries are empty, so every level with a fixed map would be reported as
// lacking it.
std::vector<std::string> GameData::Validate() const {
    std::vector<std::string> out;
    auto add = [&out](std::string line) { out.push_back(std::move(line)); };

    if (levels.empty())
        add("levels is empty: every level plays map 1 (or the lowest map id if there is no map 1)");
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelData& l = levels[i];
        if (l.id != static_cast<int>(i) + 1)
            add(fmt::format("levels[{}]: id is {}, must be {} (its position + 1)", i, l.id, i + 1));
        // A negative mapId asks for a random replay map and needs no entry in mapDatas; 0 is
        // checked like any other id.
        if (l.mapId >= 0 && !HasMap(l.mapId))
            add(fmt::format("levels[{}] (level {}): mapId {} is not in mapDatas", i, l.id,
                            l.mapId));
    }

    std::set<int> mapIds;
    for (size_t i = 0; i < mapDatas.size(); ++i) {
        const MapData& m = mapDatas[i];
        // insert() returns false in `second` for an id already seen, the same case in which Init
        // lets the later entry replace the earlier.
        if (!mapIds.insert(m.id).second)
            add(fmt::format("mapDatas[{}]: id {} repeats an earlier map; this entry wins", i,
                            m.id));
        if (m.mapName.empty()) add(fmt::format("mapDatas[{}] (map {}): mapName is empty", i, m.id));
        for (size_t g = 0; g < m.multipleDoors.size(); ++g)
            if (m.multipleDoors[g] < 2)
                add(
                    fmt::format("mapDatas[{}] (map {}): multipleDoors[{}] is {}, a gate multiplies "
                                "by at least 2; this one leaves the crowd as it is",
                                i, m.id, g, m.multipleDoors[g]));
        for (size_t g = 0; g < m.enermyGroups.size(); ++g)
            if (m.enermyGroups[g] < 0)
                add(fmt::format("mapDatas[{}] (map {}): enermyGroups[{}] is {}, must be 0 or more",
                                i, m.id, g, m.enermyGroups[g]));
    }

    if (bossDatas.empty()) add("bossDatas is empty: every boss would have 0 hit points");
    // Negating the comparison also reports a NaN, which `HP <= 0` would let through.
    for (size_t i = 0; i < bossDatas.size(); ++i)
        if (!(bossDatas[i].HP > 0.0f))
            add(fmt::format("bossDatas[{}]: HP is {}, must be above 0", i, bossDatas[i].HP));

    if (upgradeData.upgradeCountLevels.empty()) add("upgradeData.upgradeCountLevels is empty");
    if (upgradeData.upgradeAttackLevels.empty()) add("upgradeData.upgradeAttackLevels is empty");
    if (upgradeData.upgradeEarnLevels.empty()) add("upgradeData.upgradeEarnLevels is empty");

    for (size_t i = 0; i < unlock.size(); ++i) {
        if (unlock[i].id != static_cast<int>(i) + 1)
            add(fmt::format("unlock[{}]: id is {}, must be {} (ids run 1, 2, 3 ... in order)", i,
                            unlock[i].id, i + 1));
        if (unlock[i].name.empty()) add(fmt::format("unlock[{}]: name is empty", i));
        // The milestone ring divides by the gap to the previous milestone.
        const int previous = i == 0 ? 0 : unlock[i - 1].unlockLevel;
        // Compares neighbours only: unlock levels 5, 3, 4 report the 3 but not the 4.
        if (unlock[i].unlockLevel <= previous)
            add(
                fmt::format("unlock[{}]: unlockLevel {} must be above {} (the previous "
                            "milestone's, or 0 for the first)",
                            i, unlock[i].unlockLevel, previous));
    }

    // Counts distinct ids, not array entries: ids 1, 2, 2 give 2.
    const int n = LevelCount();
    const int s = userConfig.startRecordLevel;
    // Replays draw from levels startRecordLevel to the last; with fewer than two levels there is
    // no range to name (an empty list is said above).
    if (n == 1)
        add(fmt::format("userConfig.startRecordLevel is {}, but replays need at least 2 levels to "
                        "choose from",
                        s));
    else if (n > 1 && (s < 1 || s >= n))
        add(
            fmt::format("userConfig.startRecordLevel is {}, must be from 1 to {} (below the "
                        "number of levels)",
                        s, n - 1));
    if (userConfig.frontLevelCount < 1)
        add(fmt::format("userConfig.frontLevelCount is {}, must be 1 or more",
                        userConfig.frontLevelCount));
    // Skipped when the start level is out of range, which was reported above. With 5 levels and a
    // start of 3, ids 3, 4 and 5 are tried until one has a fixed map; an id with no level is
    // passed over.
    if (s >= 1 && s < n) {
        bool anyFixed = false;
        for (int id = s; id <= n && !anyFixed; ++id) {
            const LevelData* l = FindLevel(id);
            anyFixed = l && l->mapId >= 0 && HasMap(l->mapId);
        }
        if (!anyFixed)
            add(fmt::format("the replay pool (levels {} to {}) has no level with a fixed map", s,
                            n));
    }
    return out;
}

}  // namespace game
