/*
 * Chooses the map for a level number and remembers finished levels so that replays vary. A number
 * inside the level table plays its own record's map; otherwise, or when that map is unusable, a
 * level is drawn from startRecordLevel up to the last. The draw leaves out the ids that RecordId
 * keeps as comma-separated text in a preference. That text is the only state that outlasts an
 * object, so callers can build a new LevelChoice for each question.
 */
#include "game/level_choice.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "data/g.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"

namespace game {

LevelChoice::LevelChoice(const GameData& gd, int curLevel, RandomRange random)
    : gd_(gd), curLevel_(curLevel), random_(std::move(random)) {}

// Maps any level onto 1..levelCount by wrapping: with 10 levels, 10 stays 10, 12 becomes 2 and 0
// becomes 10. The result 0 is kept for an empty table.
int LevelChoice::FoldLevel(int level, int levelCount) {
    if (levelCount <= 0) return 0;
    int r = (level - 1) % levelCount;
    if (r < 0) r += levelCount;  // a level number below 1 still lands inside the table
    return r + 1;
}

LevelData LevelChoice::CurrentLevelData() const {
    const int folded = FoldLevel(curLevel_, gd_.LevelCount());
    if (folded == 0) {
        spdlog::error("game_data: there are no levels; level {} has no record", curLevel_);
        return GameData::FakeLevelData(curLevel_);
    }
    return gd_.GetLevelData(folded);
}

int LevelChoice::GetMapDataID() {
    const int L = curLevel_;
    if (L >= 1 && L <= static_cast<int>(gd_.levels.size())) {
        const LevelData* record = gd_.FindLevel(L);
        if (!record) {
            spdlog::error(
                "game_data: level {} is not among the level ids (ids must equal "
                "positions + 1); using the entry at its position",
                L);
            // The index is in range because L was checked against the table size above.
            record = &gd_.levels[static_cast<size_t>(L - 1)];
        }
        const int m = record->mapId;
        // A negative map id means the level has no map of its own and goes to the draw without an
        // error; an unknown id is logged first.
        if (m >= 0) {
            if (gd_.HasMap(m)) return m;
            spdlog::error(
                "game_data: level {} plays map {}, which is not in mapDatas; a replay "
                "map is chosen instead",
                L, m);
        }
    }
    return GetRandomMapDataID();
}

int LevelChoice::GetRandomMapDataID() {
    const int n = gd_.LevelCount();
    const int s = gd_.userConfig.startRecordLevel;
    // A pool of a single level, where s equals n, is refused too.
    if (s >= n) {
        spdlog::error("配置错误！！");
        return FallbackMap();
    }
    // Drawn before the candidates are known, so each call uses up this random number even when a
    // candidate is chosen; moving it would change the results for a given random sequence.
    const int fallbackLevel = Random(s, n);

    std::vector<int> candidates;
    for (int key = s; key <= n; ++key) {
        const LevelData* level = gd_.FindLevel(key);
        // The test is whether the optional holds a value, so map id 0 counts as a map.
        if (level && PlayableMap(level->id)) candidates.push_back(level->id);
    }

    // With nothing recorded, level 1 counts as just played. RecordId reads the same key with an
    // empty default, to tell a first entry from a later one.
    const std::string stored = engine::Prefs::GetString(G::LASTLEVERECORD, "1");
    engine::log::Dev("GetRandomMapDataID {}", stored);
    // With a pool of 3 to 6 and the record "4,5", levels 3 and 6 remain.
    for (int remembered : ParseRecord(stored))
        candidates.erase(std::remove(candidates.begin(), candidates.end(), remembered),
                         candidates.end());
    engine::log::Dev("randomMapIds.Count : {}", candidates.size());

    // If every candidate was remembered, the fallback stands and may repeat a recent level.
    int chosen = fallbackLevel;
    if (!candidates.empty())
        chosen =
            candidates[static_cast<size_t>(Random(0, static_cast<int>(candidates.size()) - 1))];
    engine::log::Dev("LevelID{}", chosen);

    if (auto map = PlayableMap(chosen)) return *map;
    // Only the fallback draw can land on a level without a map of its own: take the first
    // level of the pool that has one.
    for (int key = s; key <= n; ++key)
        if (auto map = PlayableMap(key)) return *map;
    spdlog::error("game_data: no level from {} to {} has a map of its own; map {} is used", s, n,
                  FallbackMap());
    return FallbackMap();
}

void LevelChoice::RecordId(int curID) {
    engine::log::Dev("RecordId : {}", curID);
    const std::string stored = engine::Prefs::GetString(G::LASTLEVERECORD, "");
    const std::string id = std::to_string(curID);
    if (stored.empty()) {
        engine::Prefs::SetString(G::LASTLEVERECORD, id);
        return;
    }
    bool valid = true;
    const std::vector<int> pieces = ParseRecord(stored, &valid);
    // Stricter than the draw, which skips bad pieces and uses the rest: here one bad piece
    // discards the whole list.
    if (!valid || pieces.empty()) {
        spdlog::error("last_level_record: \"{}\" is not a list of level ids; it restarts at {}",
                      stored, curID);
        engine::Prefs::SetString(G::LASTLEVERECORD, id);
        return;
    }
    // Finishing the same level again must not push older ids out of the list.
    if (pieces.back() == curID) return;

    const int f = gd_.userConfig.frontLevelCount;
    const int r = static_cast<int>(pieces.size());
    std::string text;
    // A full list drops its oldest id: with a limit of 3, "4,7,9" and 5 give "7,9,5". A shorter
    // list just grows. One longer than the limit, as after the limit was lowered, starts over with
    // the new id alone.
    if (r == f) {
        if (f >= 2)
            for (int i = 1; i < r; ++i)
                text += std::to_string(pieces[static_cast<size_t>(i)]) + ",";
        text += id;
    } else if (r < f) {
        for (int p : pieces) text += std::to_string(p) + ",";
        text += id;
    } else {
        text = id;
    }
    engine::Prefs::SetString(G::LASTLEVERECORD, text);
}

std::vector<int> LevelChoice::ParseRecord(std::string_view text, bool* allValid) {
    std::vector<int> out;
    bool valid = true;
    size_t start = 0;
    // Using <= gives a last, empty piece for an empty text or a trailing comma, so "4," yields 4
    // but is reported as invalid.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view piece = text.substr(start, comma - start);
        // from_chars does not skip leading blanks, so they are cut off first.
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
            piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
            piece.remove_suffix(1);
        int value = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // The number must fill the whole piece: "12a" is rejected, and so is a value too large for
        // an int.
        if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) {
            valid = false;
            spdlog::error("last_level_record: \"{}\" in \"{}\" is not a level id; skipped", piece,
                          text);
        } else {
            out.push_back(value);
        }
        start = comma + 1;
    }
    if (allValid) *allValid = valid;
    return out;
}

// Empty when the level is unknown, has a negative map id or names a map that is not configured.
std::optional<int> LevelChoice::PlayableMap(int levelId) const {
    const LevelData* level = gd_.FindLevel(levelId);
    if (!level || level->mapId < 0 || !gd_.HasMap(level->mapId)) return std::nullopt;
    return level->mapId;
}

int LevelChoice::FallbackMap() const {
    // Map 1 is preferred. It is also the answer when there are no maps at all, so the id returned
    // need not exist.
    if (gd_.HasMap(1) || gd_.mapDict.empty()) return 1;
    int lowest = gd_.mapDict.begin()->first;
    for (const auto& [id, map] : gd_.mapDict) lowest = std::min(lowest, id);
    return lowest;
}

int LevelChoice::Random(int lo, int hiInclusive) {
    // An empty random_ falls back to the engine's generator; a supplied one must include both
    // ends.
    return random_ ? random_(lo, hiInclusive) : engine::Random::RangeInclusive(lo, hiInclusive);
}

}  // namespace game
