// Which map a level plays, the random replay pool and the memory of completed levels.
#include "game/level_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/data_manager.h"
#include "data/g.h"
#include "data/log_capture.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs.h"

using engine::Prefs;
using game::G;
using game::GameData;
using game::LevelChoice;
using testing_support::LogCapture;

namespace {

// Levels 1 ... mapIds.size(), level i playing mapIds[i - 1]; maps exist for every id >= 0 used.
GameData Levels(const std::vector<int>& mapIds, int startRecordLevel, int frontLevelCount = 3) {
    GameData gd;
    for (size_t i = 0; i < mapIds.size(); ++i) {
        gd.levels.push_back({static_cast<int>(i) + 1, mapIds[i]});
        if (mapIds[i] >= 0)
            gd.mapDatas.push_back({mapIds[i], "Map" + std::to_string(mapIds[i]), {2}, {}});
    }
    gd.userConfig = {startRecordLevel, frontLevelCount};
    gd.Init();
    return gd;
}

// Level id i plays map 100 + i, so a returned map names the level it came from.
GameData NumberedLevels(int n, int startRecordLevel, int frontLevelCount = 3) {
    std::vector<int> maps;
    for (int i = 1; i <= n; ++i) maps.push_back(100 + i);
    return Levels(maps, startRecordLevel, frontLevelCount);
}

// Answers each draw from a script and remembers the ranges asked for.
struct ScriptedRandom {
    explicit ScriptedRandom(std::vector<int> script = {}) : answers(std::move(script)) {}
    std::vector<int> answers;
    std::vector<std::pair<int, int>> asked;
    LevelChoice::RandomRange Fn() {
        return [this](int lo, int hi) {
            asked.emplace_back(lo, hi);
            const int a = answers.at(asked.size() - 1);
            EXPECT_GE(a, lo);
            EXPECT_LE(a, hi);
            return a;
        };
    }
};

class LevelChoiceTest : public ::testing::Test {
  protected:
    // The choice's diagnostic lines are development-build lines; the tests read them.
    void SetUp() override {
        devWas_ = engine::log::DevEnabled();
        engine::log::SetDevEnabled(true);
        Prefs::DeleteAll();
    }
    void TearDown() override {
        Prefs::DeleteAll();
        engine::log::SetDevEnabled(devWas_);
    }
    bool devWas_ = false;
};

}  // namespace

TEST_F(LevelChoiceTest, LevelNumbersFoldIntoTheTable) {
    struct Case {
        int level;
        int count;
        int record;
    };
    for (Case c : {Case{1, 20, 1}, Case{20, 20, 20}, Case{21, 20, 1}, Case{45, 20, 5},
                   Case{40, 20, 20}, Case{0, 20, 20}, Case{7, 1, 1}, Case{5, 0, 0}})
        EXPECT_EQ(LevelChoice::FoldLevel(c.level, c.count), c.record)
            << c.level << " in " << c.count;

    GameData gd = NumberedLevels(20, 10);
    for (auto [level, id] : {std::pair{21, 1}, std::pair{45, 5}, std::pair{3, 3}})
        EXPECT_EQ(LevelChoice(gd, level).CurrentLevelData().id, id) << level;

    LogCapture log;
    GameData none;
    EXPECT_EQ(LevelChoice(none, 4).CurrentLevelData().id, 0);
    EXPECT_TRUE(log.Has(spdlog::level::err, "there are no levels"));
}

TEST_F(LevelChoiceTest, FixedMapsNeedNoDraw) {
    GameData gd = Levels({1, 0, 3, -1}, 1);
    ScriptedRandom random;
    EXPECT_EQ(LevelChoice(gd, 3, random.Fn()).GetMapDataID(), 3);
    EXPECT_EQ(LevelChoice(gd, 2, random.Fn()).GetMapDataID(), 0);  // 0 is an ordinary id
    EXPECT_TRUE(random.asked.empty());
}

TEST_F(LevelChoiceTest, NegativeMapOrLevelPastTheListReplays) {
    GameData gd = Levels({1, 2, 3, -1}, 1);
    for (int level : {4, 5, 45}) {
        ScriptedRandom random({2, 0});
        // Record "1" (the default) is remembered: candidates 2, 3; the first is taken.
        EXPECT_EQ(LevelChoice(gd, level, random.Fn()).GetMapDataID(), 2) << level;
        ASSERT_EQ(random.asked.size(), 2u);
        EXPECT_EQ(random.asked[0], (std::pair{1, 4}));  // the fallback over the whole pool
        EXPECT_EQ(random.asked[1], (std::pair{0, 1}));
    }
}

TEST_F(LevelChoiceTest, ReplayAvoidsRememberedLevels) {
    GameData gd = NumberedLevels(20, 10);
    Prefs::SetString(G::LASTLEVERECORD, "12,15,16");
    const int expected[] = {10, 11, 13, 14, 17, 18, 19, 20};
    for (int pick = 0; pick < 8; ++pick) {
        ScriptedRandom random({12, pick});
        LogCapture log;
        EXPECT_EQ(LevelChoice(gd, 25, random.Fn()).GetRandomMapDataID(), 100 + expected[pick]);
        ASSERT_EQ(random.asked.size(), 2u);
        EXPECT_EQ(random.asked[0], (std::pair{10, 20}));
        EXPECT_EQ(random.asked[1], (std::pair{0, 7}));
        EXPECT_EQ(log.Texts(spdlog::level::info),
                  (std::vector<std::string>{"GetRandomMapDataID 12,15,16", "randomMapIds.Count : 8",
                                            "LevelID" + std::to_string(expected[pick])}));
    }
}

TEST_F(LevelChoiceTest, WithoutARecordLevelOneCountsAsRemembered) {
    GameData gd = NumberedLevels(3, 1);
    ScriptedRandom random({1, 0});
    LogCapture log;
    EXPECT_EQ(LevelChoice(gd, 9, random.Fn()).GetRandomMapDataID(), 102);
    EXPECT_EQ(random.asked[1], (std::pair{0, 1}));  // 2 and 3 remain
    EXPECT_TRUE(log.Has(spdlog::level::info, "GetRandomMapDataID 1"));
}

TEST_F(LevelChoiceTest, AllRememberedUsesTheFallbackDrawEvenIfRemembered) {
    GameData gd = NumberedLevels(3, 1);
    Prefs::SetString(G::LASTLEVERECORD, "1,2,3");
    ScriptedRandom random({2});
    LogCapture log;
    EXPECT_EQ(LevelChoice(gd, 9, random.Fn()).GetRandomMapDataID(), 102);
    EXPECT_EQ(random.asked.size(), 1u);
    EXPECT_TRUE(log.Has(spdlog::level::info, "randomMapIds.Count : 0"));
    EXPECT_TRUE(log.Has(spdlog::level::info, "LevelID2"));
}

TEST_F(LevelChoiceTest, PoolAtOrPastTheLastLevelIsAConfigurationError) {
    for (int s : {20, 25}) {
        GameData gd = NumberedLevels(20, s);
        gd.mapDatas.push_back({1, "Map1", {2}, {}});
        gd.Init();
        ScriptedRandom random;
        LogCapture log;
        EXPECT_EQ(LevelChoice(gd, 30, random.Fn()).GetRandomMapDataID(), 1);
        EXPECT_EQ(log.Errors(), (std::vector<std::string>{"配置错误！！"}));
        EXPECT_TRUE(random.asked.empty());
    }
}

// A level that replays at random has no map to offer; picking it would hand -1 to the builder.
TEST_F(LevelChoiceTest, ReplayNeverPicksALevelWithoutAMapOfItsOwn) {
    GameData gd = Levels({1, 2, 3, 4, 5, 6, -1, -1, -1, -1}, 5);
    {
        ScriptedRandom random({9, 1});
        EXPECT_EQ(LevelChoice(gd, 12, random.Fn()).GetRandomMapDataID(), 6);
        EXPECT_EQ(random.asked[1], (std::pair{0, 1}));  // only levels 5 and 6
    }
    {
        // Both fixed levels remembered; the fallback draw lands on a replay level.
        Prefs::SetString(G::LASTLEVERECORD, "5,6");
        ScriptedRandom random({8});
        EXPECT_EQ(LevelChoice(gd, 12, random.Fn()).GetRandomMapDataID(), 5);
    }
}

TEST_F(LevelChoiceTest, MissingMapOrBadRecordIsReportedAndSkipped) {
    GameData gd = Levels({1, 2, 3, 4}, 1);
    gd.levels[1].mapId = 9;  // not a map
    gd.Init();
    Prefs::SetString(G::LASTLEVERECORD, "3,x");
    ScriptedRandom random({4, 1});
    LogCapture log;
    // Candidates 1 and 4: level 2 has no existing map, level 3 is remembered.
    EXPECT_EQ(LevelChoice(gd, 2, random.Fn()).GetMapDataID(), 4);
    EXPECT_TRUE(log.Has(spdlog::level::err, "level 2 plays map 9, which is not in mapDatas"));
    EXPECT_TRUE(log.Has(spdlog::level::err, "\"x\" in \"3,x\" is not a level id"));
    EXPECT_EQ(random.asked[1], (std::pair{0, 1}));
}

TEST_F(LevelChoiceTest, RecordIdKeepsTheLastFrontLevelCountIds) {
    struct Case {
        const char* stored;
        int front;
        int id;
        const char* result;
    };
    const Case cases[] = {
        {nullptr, 3, 17, "17"},
        {"12,15,16", 3, 17, "15,16,17"},
        {"12,15", 3, 17, "12,15,17"},
        {"12,15,16", 3, 16, "12,15,16"},  // the same level again changes nothing
        {"12,15,16", 2, 17, "17"},        // a lowered count restarts the record
        {"5", 1, 6, "6"},
        {"5", 1, 5, "5"},
        {"12", 3, 12, "12"},
        {"a,3", 3, 4, "4"},  // an unreadable record restarts
    };
    for (const Case& c : cases) {
        Prefs::DeleteAll();
        if (c.stored) Prefs::SetString(G::LASTLEVERECORD, c.stored);
        GameData gd = NumberedLevels(20, 1, c.front);
        LogCapture log;
        LevelChoice(gd, 1).RecordId(c.id);
        EXPECT_EQ(Prefs::GetString(G::LASTLEVERECORD), c.result)
            << (c.stored ? c.stored : "(none)") << " + " << c.id << " with " << c.front;
        EXPECT_TRUE(log.Has(spdlog::level::info, "RecordId : " + std::to_string(c.id)));
    }
}

// Playing on past the shipped levels: every choice is a real map, and a replay never repeats
// one of the three levels just completed.
TEST_F(LevelChoiceTest, ShippedLevelsReplayWithoutRecentRepeats) {
    auto gd =
        game::DataManager::GetInstance().ReadGameDataFile(game::DataManager::DefaultGameDataPath());
    ASSERT_TRUE(gd.has_value());
    engine::Random::Seed(1234);  // the choice's own default source
    std::vector<int> recent;     // level ids completed, newest last
    int replays = 0;
    for (int level = 1; level <= 120; ++level) {
        LevelChoice choice(*gd, level);
        LogCapture log;
        const int mapId = choice.GetMapDataID();
        ASSERT_TRUE(gd->HasMap(mapId)) << "level " << level << " map " << mapId;
        const int recordId = choice.CurrentLevelData().id;
        ASSERT_TRUE(gd->HasLevel(recordId));
        for (const std::string& line : log.Texts(spdlog::level::info)) {
            if (line.rfind("LevelID", 0) != 0) continue;
            ++replays;
            const int replayed = std::stoi(line.substr(7));
            EXPECT_GE(replayed, gd->userConfig.startRecordLevel);
            EXPECT_EQ(gd->FindLevel(replayed)->mapId, mapId);
            for (int r : recent) EXPECT_NE(replayed, r) << "level " << level;
        }
        choice.RecordId(recordId);
        recent.push_back(recordId);
        if (recent.size() > 3) recent.erase(recent.begin());
        EXPECT_EQ(LevelChoice::ParseRecord(Prefs::GetString(G::LASTLEVERECORD)), recent);
    }
    EXPECT_EQ(replays, 120 - 20);  // levels 21 ... 120 all replay
}
