// game — which map a level number plays, and the memory of recently completed levels that
// keeps the random replay of old levels from repeating them.
//
// Levels within the table play their record's map; a level past the table, or one whose
// mapId is negative, replays a random level of the pool startRecordLevel ... number of levels,
// avoiding the ids remembered under the preference "last_level_record" (comma-separated,
// oldest first, at most frontLevelCount of them). The game controller holds the chosen map id
// (its currentID) and the level record; this class only decides. The diagnostic lines
// ("GetRandomMapDataID ...", "randomMapIds.Count : ...", "LevelID...", "RecordId : ...") are
// development-build lines (engine::log::Dev); configuration faults are errors.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "data/game_data.h"

namespace game {

class LevelChoice {
  public:
    // A uniform integer in [lo, hiInclusive]; tests script it.
    using RandomRange = std::function<int(int lo, int hiInclusive)>;

    // `gd` must outlive this object. `random` null: engine::Random::RangeInclusive, the
    // seedable source, so a seeded run replays the same maps.
    LevelChoice(const GameData& gd, int curLevel, RandomRange random = nullptr);

    // The map id of the current level (the game controller stores it as currentID): the
    // level's own map when it has one that exists, else GetRandomMapDataID().
    int GetMapDataID();
    // A replay map: a level of the pool that is not remembered, picked uniformly; when every
    // one is remembered, a level drawn uniformly from the whole pool. Only levels with a map of
    // their own are picked (a level that itself replays has no map to offer). A pool that
    // starts at or past the last level logs "配置错误！！" and gives map 1.
    int GetRandomMapDataID();
    // Remembers a completed level id (the folded level record's id) for the replay pick.
    void RecordId(int curID);

    // The level record a level number plays: ((level - 1) mod levelCount) + 1, always in
    // 1 ... levelCount (0 when the table is empty).
    static int FoldLevel(int level, int levelCount);
    // gd.GetLevelData of the folded current level (an empty record when there are no levels).
    LevelData CurrentLevelData() const;

    int CurLevel() const { return curLevel_; }

    // The remembered ids in `text`; pieces that are not integers are skipped (and logged).
    static std::vector<int> ParseRecord(std::string_view text, bool* allValid = nullptr);

  private:
    // A level id whose map can be built, or nullopt.
    std::optional<int> PlayableMap(int levelId) const;
    // Map 1 when it exists, else the lowest map id there is (1 when there are none).
    int FallbackMap() const;
    int Random(int lo, int hiInclusive);

    const GameData& gd_;
    int curLevel_;
    RandomRange random_;
};

}  // namespace game
