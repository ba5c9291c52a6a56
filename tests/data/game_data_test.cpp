// The configuration tree: lookups, ladder and boss clamping, the reward curve, and what the
// loader does with broken, missing or odd content.
#include "data/game_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_manager.h"
#include "data/log_capture.h"
#include "engine/assets/json_mapper.h"

using game::DataManager;
using game::GameData;
using testing_support::LogCapture;

namespace {

// Reads text that is expected to be usable. If it is not, the failure is recorded and an empty
// tree is returned, so the caller goes on without touching an empty optional. Problems found in
// usable text do not fail here; they go to the list when one is passed.
GameData Parsed(const std::string& text, std::vector<std::string>* problems = nullptr) {
    auto gd = DataManager::GetInstance().ReadGameData(text, "game_data", problems);
    EXPECT_TRUE(gd.has_value()) << text;
    return gd.value_or(GameData{});
}

// A small sound file; tests replace one part of it at a time.
std::string SoundText(const std::string& replaceKey = "", const std::string& replacement = "") {
    // In these nested braces, a list made up of pairs that each start with a string becomes an
    // object, and other lists become arrays. An empty list has to be written as json::array(),
    // because bare braces would give null. Level 3 has mapId -1, the mark of a random-replay
    // level.
    nlohmann::json j = {
        {"levels",
         {{{"id", 1}, {"mapId", 1}}, {{"id", 2}, {"mapId", 2}}, {{"id", 3}, {"mapId", -1}}}},
        {"adsConfig",
         {{"masterSwitch", 1},
          {"retryAdSeq", {2, 4}},
          {"retryAdPeriod", 30},
          {"noNextLevelAdsDays", 0},
          {"nextLevelSafeDuration", 30},
          {"interstitialLevel", 3}}},
        {"upgradeData",
         {{"startLevel", 3},
          {"offlineMaxValue", 120},
          {"upgradeCountLevels",
           {{{"level", 1}, {"num", 5}, {"cost", 100}}, {{"level", 2}, {"num", 6}, {"cost", 150}}}},
          {"upgradeAttackLevels", {{{"level", 1}, {"atk", 1.0}, {"cost", 100}}}},
          {"upgradeEarnLevels", {{{"level", 1}, {"gain", 1}, {"cost", 100}}}}}},
        {"bossDatas", {{{"id", 1}, {"HP", 20.0}}, {{"id", 2}, {"HP", 30.0}}}},
        {"mapDatas",
         {{{"id", 1}, {"mapName", "Map1"}, {"multipleDoors", {2, 3}}, {"enermyGroups", {5}}},
          {{"id", 2},
           {"mapName", "Map2"},
           {"multipleDoors", {2}},
           {"enermyGroups", nlohmann::json::array()}}}},
        {"rewardConfig", {{"L", 1000}, {"A", 0.0}, {"B", 10.0}, {"C", 2.5}}},
        {"userConfig", {{"startRecordLevel", 1}, {"frontLevelCount", 3}}},
        {"unlock", {{{"id", 1}, {"name", "office_01"}, {"unlockLevel", 3}}}},
    };
    // The key is a JSON pointer whose array positions count from 0, so "/levels/1/mapId" changes
    // level 2.
    if (!replaceKey.empty()) {
        nlohmann::json::json_pointer ptr(replaceKey);
        // The marker removes a member from its parent object. It works for named members only,
        // because the last part of the pointer is passed to erase as a string.
        if (replacement == "<erase>") {
            j[ptr.parent_pointer()].erase(ptr.back());
        } else {
            // The replacement is JSON text, so a string value must bring its own quotes: "\"3\""
            // stores text, while "3" stores a number. Text that does not parse throws and ends the
            // test.
            j[ptr] = nlohmann::json::parse(replacement);
        }
    }
    return j.dump();
}

}  // namespace

TEST(GameDataTest, SoundFileLoadsWithoutProblems) {
    LogCapture log;
    std::vector<std::string> problems;
    GameData gd = Parsed(SoundText(), &problems);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(gd.LevelCount(), 3);
    ASSERT_NE(gd.FindMap(1), nullptr);
    EXPECT_EQ(gd.FindMap(1)->mapName, "Map1");
    EXPECT_EQ(gd.FindMap(1)->multipleDoors, (std::vector<int>{2, 3}));
    EXPECT_EQ(gd.upgradeData.CountLevels(), 2);
    EXPECT_FLOAT_EQ(gd.GetBossData(2).HP, 30.0f);
    EXPECT_EQ(gd.adsConfig.retryAdSeq, (std::vector<int>{2, 4}));
    EXPECT_EQ(gd.FindUnlock(1)->name, "office_01");
}

TEST(GameDataTest, BossTableClampsToItsEnds) {
    GameData gd;
    // HP is ten times the id, so the HP that comes back tells which entry was picked. Level 7 must
    // give the last one with 30, and levels 0 and -4 the first one with 10.
    for (int i = 1; i <= 3; ++i) gd.bossDatas.push_back({i, 10.0f * i});
    struct Case {
        int level;
        float hp;
    };
    for (Case c : {Case{1, 10}, Case{2, 20}, Case{3, 30}, Case{7, 30}, Case{0, 10}, Case{-4, 10}})
        EXPECT_FLOAT_EQ(gd.GetBossData(c.level).HP, c.hp) << "level " << c.level;
}

TEST(GameDataTest, EmptyBossTableIsReportedNotACrash) {
    LogCapture log;
    GameData gd;
    // With no entry to clamp to, the lookup hands back a record with 0 HP and logs an error
    // instead of indexing an empty vector.
    EXPECT_FLOAT_EQ(gd.GetBossData(4).HP, 0.0f);
    EXPECT_TRUE(log.Has(spdlog::level::err, "bossDatas is empty"));
}

TEST(GameDataTest, LaddersClampToTheirEnds) {
    game::UpgradeData up;
    // Each rung's values are multiples of its number, which lets one expected rung check all three
    // ladders. Level 9 must land on rung 5, so num is 50, atk 7.5 and gain 5; level 0 lands on
    // rung 1.
    for (int i = 1; i <= 5; ++i) {
        up.upgradeCountLevels.push_back({i, 10 * i, 100 * i});
        up.upgradeAttackLevels.push_back({i, 1.5f * i, 100 * i});
        up.upgradeEarnLevels.push_back({i, i, 100 * i});
    }
    struct Case {
        int level;
        int rung;
    };
    for (Case c : {Case{1, 1}, Case{3, 3}, Case{5, 5}, Case{9, 5}, Case{0, 1}}) {
        EXPECT_EQ(up.GetUpgradeCountData(c.level).num, 10 * c.rung) << c.level;
        EXPECT_FLOAT_EQ(up.GetUpgradeAttackData(c.level).atk, 1.5f * c.rung) << c.level;
        EXPECT_EQ(up.GetUpgradeEarnData(c.level).gain, c.rung) << c.level;
    }
    EXPECT_EQ(up.CountLevels(), 5);

    LogCapture log;
    game::UpgradeData empty;
    // An empty ladder behaves like the empty boss table: a zero record and an error that names the
    // array. The caller therefore sees a cost and num of 0, not a crash.
    EXPECT_EQ(empty.GetUpgradeCountData(2).num, 0);
    EXPECT_TRUE(log.Has(spdlog::level::err, "upgradeCountLevels is empty"));
}

TEST(GameDataTest, LevelLookupPastTheTableIsAnEmptyRecord) {
    GameData gd = Parsed(SoundText());
    EXPECT_EQ(gd.GetLevelData(2).mapId, 2);
    EXPECT_EQ(gd.GetLevelData(3).mapId, -1);  // a random-replay level is an ordinary record
    // Levels are not clamped as bosses and ladders are. A number past the end gives id 0 and mapId
    // 0, which a caller can tell from a replay level because that one has its own id and mapId -1.
    for (int past : {4, 100}) {
        EXPECT_EQ(gd.GetLevelData(past).id, 0);
        EXPECT_EQ(gd.GetLevelData(past).mapId, 0);
    }
    EXPECT_EQ(gd.LevelCount(), 3);  // the empty record is not stored
}

TEST(GameDataTest, RepeatedMapIdTheLaterEntryWins) {
    std::vector<std::string> problems;
    // The second map takes over id 1, so two entries compete for it. MapCount then counts distinct
    // ids, which makes it 1 although the file lists two maps.
    GameData gd = Parsed(SoundText("/mapDatas/1/id", "1"), &problems);
    EXPECT_EQ(gd.FindMap(1)->mapName, "Map2");
    EXPECT_EQ(gd.MapCount(), 1);
    ASSERT_FALSE(problems.empty());  // and the designer is told
}

TEST(RewardConfigTest, CurveUsesFloatArithmeticAndHalfToEven) {
    struct Case {
        int L;
        float A, B, C;
        int level;
        int reward;
    };
    // The curve is A * level * level + B * level + C, rounded and then held to at most L. For A 1,
    // B 10 and level 3 that is 9 + 30 = 39. With L 20, a sum of 22.5 gives 20. The row with A 1e9
    // reaches 1e13 at level 100, so the limit must be applied before the value becomes an int.
    const Case cases[] = {
        {1000, 0, 10, 2.5f, 1, 12},   // 12.5 -> 12
        {1000, 0, 10, 2.5f, 2, 22},   // 22.5 -> 22
        {20, 0, 10, 2.5f, 2, 20},     // capped by L
        {1000, 1, 10, 0, 3, 39},      // 9 + 30
        {1000, 0, 1, 0.5f, 2, 2},     // 2.5 -> 2
        {1000, 0, 1, 0.5f, 3, 4},     // 3.5 -> 4
        {1000, 0, -1, -1.5f, 1, -2},  // -2.5 -> -2
        // Summed in float these land exactly on a half (2.5, 24.5) and go to the even
        // neighbour; the same coefficients summed in double land just above and would round up.
        {1000, 0.1f, 0.1f, 0.5f, 4, 2},
        {1000, 0.1f, 0.1f, 0.5f, 15, 24},
        // 16777216 + 1 is lost in float: the sum stays 16777216 rather than rounding up.
        {2147483647, 0, 1, 16777216.0f, 1, 16777216},
        {2147483647, 1e9f, 0, 0, 100, 2147483647},  // beyond int: held at the end, not wrapped
        {2000, 0.5f, 12, 40, 1, 52},                // the shipped curve: 52.5 -> 52
    };
    for (const Case& c : cases) {
        // This is positional initialisation, so it depends on the fields of RewardConfig being
        // declared in the order L, A, B, C.
        game::RewardConfig rc{c.L, c.A, c.B, c.C};
        EXPECT_EQ(rc.GetReward(c.level), c.reward)
            << "A " << c.A << " B " << c.B << " C " << c.C << " level " << c.level;
    }
}

TEST(RewardConfigTest, FailShareRoundsHalfToEven) {
    struct Case {
        int reward;
        int share;
    };
    // The expected shares fit two fifths of the reward: 39 gives 15.6 and so 16, 21 gives 8.4 and
    // so 8, and 1 gives 0.4 and so 0.
    for (Case c :
         {Case{39, 16}, Case{21, 8}, Case{24, 10}, Case{1, 0}, Case{0, 0}, Case{5, 2}, Case{15, 6}})
        EXPECT_EQ(game::RewardConfig::FailShare(c.reward), c.share) << c.reward;
}

TEST(GameDataLoadTest, UnusableTextGivesNoDataAndANamedError) {
    struct Case {
        std::string text;
        const char* reason;
    };
    // Far deeper than any data of the game: copying or printing it would overflow the stack.
    const std::string deep =
        "{\"levels\": [], \"HP\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The 277 in the first row can be worked out. The outer object is level 1, so the 256th
    // opening bracket of the run makes level 257, one too deep. 21 bytes stand before the run, and
    // 21 + 256 = 277 when bytes are counted from 1. The text before it has to stay as it is for
    // this number to hold.
    const Case cases[] = {
        {deep, "nested deeper than 256 arrays and objects at byte 277"},
        {"", "the text is empty"},
        {"  \n", "the text is empty"},
        {"{\"levels\": [", "not valid JSON"},
        {"{\"levels\": [], \"HP\": 1e999}", "number overflow parsing '1e999'"},
        {"[1, 2]", "the root must be a JSON object, found array"},
        {"\xff\xfe{}", "last read: '\\xFF'"},  // a raw byte is not sent to the terminal
        {"{\"levels\": \"caf\xc3\xa9", "last read: '\"caf\xc3\xa9'"},  // UTF-8 is shown as it is
        {"\"game_data\"", "the root must be a JSON object, found string"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::vector<std::string> problems;
        auto gd = DataManager::GetInstance().ReadGameData(c.text, "game_data", &problems);
        EXPECT_FALSE(gd.has_value()) << c.reason;
        // Unusable text is given up as a whole, so exactly one error is logged, with no trail of
        // missing-key messages after it.
        ASSERT_EQ(log.Errors().size(), 1u) << c.reason;
        // rfind with start position 0 can match only at the beginning, so this is a prefix test:
        // the error must open with the name that was passed to ReadGameData.
        EXPECT_EQ(log.Errors()[0].rfind("game_data: ", 0), 0u) << log.Errors()[0];
        EXPECT_NE(log.Errors()[0].find(c.reason), std::string::npos) << log.Errors()[0];
        // The caller's list receives the failure as well as the log, so code that looks only at
        // the list still learns of it.
        EXPECT_EQ(problems.size(), 1u);
    }
}

TEST(GameDataLoadTest, BracketsInsideTextAreNotNesting) {
    // An escaped quote does not end the text early.
    const std::string text = "{\"levels\": [], \"note\": \"\\\"" + std::string(1000, '[') + "\"}";
    std::string error;
    const auto j = engine::ParseJson(text, &error);
    ASSERT_TRUE(j.has_value()) << error;
    // One escaped quote plus 1000 brackets makes 1001 characters. 1000 is well above the nesting
    // limit of 256, so the parse would fail if brackets within text were counted, or if the quote
    // were taken for the end of the text.
    EXPECT_EQ((*j)["note"].get<std::string>().size(), 1001u);
}

TEST(GameDataLoadTest, MissingFileIsReportedWithItsPath) {
    LogCapture log;
    auto gd = DataManager::GetInstance().ReadGameDataFile("/nonexistent/game_data.json");
    EXPECT_FALSE(gd.has_value());
    EXPECT_TRUE(log.Has(spdlog::level::err, "game_data: cannot open /nonexistent/game_data.json"));
}

// A bad value costs its field or its entry and is named; everything else is kept.
TEST(GameDataLoadTest, BadValuesAreNamedAndTheRestIsKept) {
    struct Case {
        const char* pointer;
        const char* replacement;
        const char* problem;  // part of the reported line
    };
    // 2.5 and 3000000000 are valid JSON numbers that an int cannot hold, so they are refused and
    // not cut to 2 or wrapped. A bad element in multipleDoors is reported against the whole list
    // and not its position in it. An erased key is named along with the default used in its place.
    const Case cases[] = {
        {"/levels/1/mapId", "\"two\"", "game_data: levels[1].mapId: type must be number"},
        {"/levels/1/mapId", "2.5", "levels[1].mapId: 2.5 cannot be held exactly"},
        {"/levels/1/mapId", "3000000000", "levels[1].mapId: 3000000000 cannot be held exactly"},
        {"/levels/1", "7", "levels[1]: expected an object, found number; entry dropped"},
        {"/levels/1/mapId", "<erase>", "levels[1]: missing key \"mapId\" (using 0)"},
        {"/levels", "{}", "levels: expected an array, found object"},
        {"/bossDatas/0/HP", "\"lots\"", "bossDatas[0].HP: type must be number"},
        {"/mapDatas/0/multipleDoors", "[2, \"x3\"]", "mapDatas[0].multipleDoors: type must be"},
        {"/mapDatas/0/multipleDoors", "[2, 2.5]", "mapDatas[0].multipleDoors: [2,2.5] cannot be"},
        {"/upgradeData/upgradeCountLevels/1/cost", "null",
         "upgradeData.upgradeCountLevels[1].cost: type must be number"},
        {"/upgradeData/startLevel", "\"3\"", "upgradeData.startLevel: type must be number"},
        {"/rewardConfig", "<erase>", "root: missing key \"rewardConfig\""},
        {"/userConfig", "[]", "userConfig: expected an object, found array"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::vector<std::string> problems;
        GameData gd = Parsed(SoundText(c.pointer, c.replacement), &problems);
        bool named = false;
        // One replacement can lead to several problems, for instance when a level loses its mapId
        // and the 0 used instead matches no map. The expected text is therefore looked for in the
        // whole list, and neither its place nor the count is fixed.
        for (const std::string& p : problems)
            named = named || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(named) << c.pointer << " -> " << c.replacement << "\nfirst problem: "
                           << (problems.empty() ? "(none)" : problems.front());
        // A range worked out from an empty table would read "from 1 to 0" or "from 1 to -1", which
        // tells a designer nothing. No message may contain either one.
        for (const std::string& p : problems)
            EXPECT_EQ(p.find("from 1 to -1"), std::string::npos) << p;
        for (const std::string& p : problems)
            EXPECT_EQ(p.find("from 1 to 0"), std::string::npos) << p;
        EXPECT_FALSE(log.Errors().empty());
        // What was not touched is still there.
        if (std::string(c.pointer).rfind("/mapDatas", 0) != 0) {
            // Only cases outside mapDatas get here, since the others change the very map being
            // checked. A null result ends the test before the next line can use the pointer.
            ASSERT_NE(gd.FindMap(1), nullptr) << c.pointer;
            EXPECT_EQ(gd.FindMap(1)->mapName, "Map1");
        }
        // Boss 2 is compared only when the case leaves bossDatas alone, using the same prefix test
        // on the pointer.
        if (std::string(c.pointer).rfind("/bossDatas", 0) != 0) {
            EXPECT_FLOAT_EQ(gd.GetBossData(2).HP, 30.0f) << c.pointer;
        }
    }
}

TEST(GameDataLoadTest, AHugeWrongValueIsNamedNotPrintedWhole) {
    std::string doors = "[2.5";
    // The list ends up with 100001 values, none of which fits an int. Printed in full they would
    // take about 400000 characters.
    for (int i = 0; i < 100000; ++i) doors += ", 2.5";
    doors += "]";
    std::vector<std::string> problems;
    Parsed(SoundText("/mapDatas/0/multipleDoors", doors), &problems);
    // One problem for the whole list, not one for each bad element. ASSERT guards the indexing
    // below.
    ASSERT_EQ(problems.size(), 1u);
    // The value is printed back from the parsed tree and not copied from the file, which is why
    // the spaces after the commas are gone.
    EXPECT_NE(problems[0].find("mapDatas[0].multipleDoors: [2.5,2.5,"), std::string::npos);
    EXPECT_LT(problems[0].size(), 400u) << problems[0].substr(0, 400);
}

TEST(GameDataLoadTest, OneBrokenFieldKeepsTheRestOfItsRecord) {
    // enermyGroups was [5] in the sound text. Text in its place leaves the list empty, while the
    // name and doors of the same record must still be read.
    GameData gd = Parsed(SoundText("/mapDatas/0/enermyGroups", "\"many\""));
    const game::MapData* map = gd.FindMap(1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->mapName, "Map1");
    EXPECT_EQ(map->multipleDoors, (std::vector<int>{2, 3}));
    EXPECT_TRUE(map->enermyGroups.empty());  // the template's own values stay

    GameData rung = Parsed(SoundText("/upgradeData/upgradeCountLevels/1/cost", "\"a lot\""));
    ASSERT_EQ(rung.upgradeData.CountLevels(), 2);
    // The damaged rung stays in the ladder with its num of 6. Had it been dropped, level 2 would
    // clamp to rung 1 and give 5.
    EXPECT_EQ(rung.upgradeData.GetUpgradeCountData(2).num, 6);
    EXPECT_EQ(rung.upgradeData.GetUpgradeAttackData(1).cost, 100);
}

TEST(GameDataLoadTest, UnknownKeysAreIgnored) {
    std::vector<std::string> problems;
    // Assigning through a pointer to a key that does not exist creates it, so this adds a member
    // to the sound text and does not replace one. Keys the loader does not know produce no
    // problem, which leaves room for notes in the file.
    Parsed(SoundText("/designerNotes", "\"tune later\""), &problems);
    EXPECT_TRUE(problems.empty());
}

TEST(GameDataValidateTest, ContentFaultsAreEachReported) {
    struct Case {
        const char* pointer;
        const char* replacement;
        const char* problem;
    };
    // Each replacement here has the right JSON type, so the faults lie in what the values mean.
    // Positions count from 0 and ids from 1, so levels[1] must have id 2 and unlock[0] must have
    // id 1. Three levels with mapId -1 leave the replay pool empty, because a replay level has no
    // fixed map of its own to offer.
    const Case cases[] = {
        {"/levels/1/id", "5", "levels[1]: id is 5, must be 2"},
        {"/levels/0/mapId", "9", "levels[0] (level 1): mapId 9 is not in mapDatas"},
        {"/mapDatas/1/mapName", "\"\"", "mapDatas[1] (map 2): mapName is empty"},
        {"/mapDatas/0/multipleDoors", "[2, 1]", "multipleDoors[1] is 1"},
        {"/mapDatas/0/enermyGroups", "[-3]", "enermyGroups[0] is -3"},
        {"/bossDatas", "[]", "bossDatas is empty"},
        {"/bossDatas/1/HP", "0", "bossDatas[1]: HP is 0"},
        {"/upgradeData/upgradeEarnLevels", "[]", "upgradeData.upgradeEarnLevels is empty"},
        {"/unlock/0/id", "2", "unlock[0]: id is 2, must be 1"},
        {"/unlock/0/unlockLevel", "0", "unlock[0]: unlockLevel 0 must be above 0"},
        {"/userConfig/startRecordLevel", "3", "userConfig.startRecordLevel is 3"},
        {"/userConfig/frontLevelCount", "0", "userConfig.frontLevelCount is 0"},
        {"/levels", "[{\"id\":1,\"mapId\":-1},{\"id\":2,\"mapId\":-1},{\"id\":3,\"mapId\":-1}]",
         "the replay pool (levels 1 to 3) has no level"},
        {"/levels", "[]", "levels is empty: every level plays map 1"},
        {"/levels", "[{\"id\":1,\"mapId\":1}]",
         "but replays need at least 2 levels"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        // Parsed also expects a tree to come back, so a content fault is reported without the file
        // being refused.
        Parsed(SoundText(c.pointer, c.replacement), &problems);
        bool named = false;
        for (const std::string& p : problems)
            named = named || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(named) << c.pointer << " -> " << c.replacement << "\nfirst problem: "
                           << (problems.empty() ? "(none)" : problems.front());
        // Emptied tables are among the cases above, which is where a meaningless range could turn
        // up in a message.
        for (const std::string& p : problems)
            EXPECT_EQ(p.find("from 1 to -1"), std::string::npos) << p;
        for (const std::string& p : problems)
            EXPECT_EQ(p.find("from 1 to 0"), std::string::npos) << p;
    }
}

// The file the game ships must load cleanly and agree with the rules the game relies on.
TEST(ShippedGameDataTest, LoadsWithoutProblems) {
    std::vector<std::string> problems;
    auto gd =
        DataManager::GetInstance().ReadGameDataFile(DataManager::DefaultGameDataPath(), &problems);
    ASSERT_TRUE(gd.has_value());
    // Each problem becomes a failure of its own, so one run shows everything that is wrong with
    // the shipped file.
    for (const std::string& p : problems) ADD_FAILURE() << p;

    // Minimums leave room for more levels and maps, while frontLevelCount further down is held to
    // exactly 3.
    EXPECT_GE(gd->LevelCount(), 30);
    EXPECT_GE(gd->MapCount(), 10);
    for (const game::LevelData& l : gd->levels) {
        // A negative mapId marks a random-replay level that names no map, so only the fixed levels
        // are looked up.
        if (l.mapId >= 0) {
            EXPECT_TRUE(gd->HasMap(l.mapId)) << "level " << l.id;
        }
    }
    for (const game::MapData& m : gd->mapDatas) {
        EXPECT_FALSE(m.mapName.empty()) << "map " << m.id;
        EXPECT_FALSE(m.multipleDoors.empty()) << "map " << m.id;
    }
    EXPECT_FALSE(gd->bossDatas.empty());
    // Lookups clamp to the ends of a ladder, which needs at least one rung in each; an empty one
    // would give records of zeros.
    EXPECT_GT(gd->upgradeData.CountLevels(), 0);
    EXPECT_GT(gd->upgradeData.AttackLevels(), 0);
    EXPECT_GT(gd->upgradeData.EarnLevels(), 0);
    EXPECT_EQ(gd->userConfig.frontLevelCount, 3);
    // The first levels are fixed maps, later ones replay at random.
    EXPECT_GE(gd->levels.front().mapId, 0);
    // The last level must be a replay level, so a fixed map added at the end of the shipped file
    // fails here.
    EXPECT_LT(gd->levels.back().mapId, 0);
    // The boss grows with the level.
    for (size_t i = 1; i < gd->bossDatas.size(); ++i)
        EXPECT_GE(gd->bossDatas[i].HP, gd->bossDatas[i - 1].HP) << "boss " << i;
    // The first upgrade costs no more than a couple of early levels pay.
    EXPECT_LE(gd->upgradeData.GetUpgradeCountData(1).cost, 2 * gd->rewardConfig.GetReward(1));
}
