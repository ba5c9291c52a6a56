// The item store on the real preference store: gold, its stored text, restarts, a killed
// process, damaged stored text, skins.
#include "data/data_center.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "data/data_manager.h"
#include "data/g.h"
#include "data/log_capture.h"
#include "engine/assets/assets.h"
#include "engine/prefs/prefs.h"

namespace fs = std::filesystem;
using engine::Prefs;
using game::DataCenter;
using game::G;
using testing_support::LogCapture;

namespace {

// Two levels are listed here, which is where the LevelCount of 2 in the broken-configuration test
// comes from. That count must still be 2 after a failed load.
constexpr const char* kSmallConfig = R"({
  "levels": [{"id": 1, "mapId": 1}, {"id": 2, "mapId": 1}],
  "adsConfig": {"masterSwitch": 1, "retryAdSeq": [], "retryAdPeriod": 0, "noNextLevelAdsDays": 0,
                "nextLevelSafeDuration": 0, "interstitialLevel": 0},
  "upgradeData": {"startLevel": 3, "offlineMaxValue": 120,
                  "upgradeCountLevels": [{"level": 1, "num": 5, "cost": 100}],
                  "upgradeAttackLevels": [{"level": 1, "atk": 1.0, "cost": 100}],
                  "upgradeEarnLevels": [{"level": 1, "gain": 1, "cost": 100}]},
  "bossDatas": [{"id": 1, "HP": 20}],
  "mapDatas": [{"id": 1, "mapName": "Map1", "multipleDoors": [2], "enermyGroups": [3]}],
  "rewardConfig": {"L": 1000, "A": 0, "B": 10, "C": 0},
  "userConfig": {"startRecordLevel": 1, "frontLevelCount": 3},
  "unlock": [{"id": 1, "name": "office_01", "unlockLevel": 2}]
})";

// Prefs is reached through static calls, so the store opened in SetUp is the one that each
// DataCenter in a test reads and writes. GoogleTest builds a new fixture for each test, and each
// gets its own directory, so no test sees keys left by another.
class DataCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/crowdkeep-datacenter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(Prefs::Open(dir_));
    }
    void TearDown() override {
        // The store is closed before its directory goes away. The error_code overload keeps a
        // failed removal from throwing out of TearDown.
        Prefs::Close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A new process's view: the store reopened from disk and a fresh item store.
    DataCenter Restart() {
        // Closing first makes the new DataCenter depend on what the store reads back from the
        // directory. DataCenter objects that a test already holds keep their old items. The open
        // is checked with EXPECT because ASSERT macros need a function that returns void.
        Prefs::Close();
        EXPECT_TRUE(Prefs::Open(dir_));
        DataCenter dc;
        dc.LoadItems();
        return dc;
    }
    std::string dir_;
};

}  // namespace

TEST_F(DataCenterTest, FirstRunStartsAtZeroAndStoresTheFirstGold) {
    DataCenter dc;
    EXPECT_EQ(dc.LoadItems(), DataCenter::ItemsState::Absent);
    EXPECT_EQ(dc.GetMoney(), 0);
    dc.AddMoney(30);
    // The text is two parallel arrays, with the amount at the same position as its key. The test
    // makes no save call, so AddMoney itself must have written it.
    EXPECT_EQ(Prefs::GetString(G::DATA_CENTER), R"({"keys":["Money"],"values":[30]})");
}

TEST_F(DataCenterTest, SpendingChecksTheBalance) {
    DataCenter dc;
    dc.AddMoney(40);
    EXPECT_FALSE(dc.UseItem("Money", 50));
    // UseMoney has no result checked here; the unchanged balance of 40 on the next line is what
    // shows that the overspend was refused.
    dc.UseMoney(50);
    EXPECT_EQ(dc.GetMoney(), 40);
    EXPECT_TRUE(dc.HasEnoughMoney(40));
    EXPECT_FALSE(dc.HasEnoughMoney(41));
    EXPECT_TRUE(dc.UseItem("Money", 15));
    EXPECT_EQ(dc.GetMoney(), 25);
    EXPECT_EQ(dc.GetItemAmount("Gem"), 0);
    EXPECT_FALSE(dc.UseItem("Gem", 1));
    EXPECT_FALSE(dc.items.Contains("Gem"));  // a failed spend creates nothing

    LogCapture log;
    // A plain balance check would let this through, since 25 is at least -100, and subtracting
    // -100 would leave 125. The sign therefore has to be tested separately.
    EXPECT_FALSE(dc.UseItem("Money", -100));  // would create gold out of nothing
    EXPECT_EQ(dc.GetMoney(), 25);
    EXPECT_TRUE(log.Has(spdlog::level::err, "the amount is negative"));
}

TEST_F(DataCenterTest, GoldStopsAtTheTopInsteadOfWrapping) {
    DataCenter dc;
    // The balance starts 5 below the top, so adding 100 would pass the int range by 95. Signed
    // overflow is undefined in C++, so the sum has to be limited before it is stored as an int.
    dc.AddMoney(std::numeric_limits<int>::max() - 5);
    dc.AddMoney(100);
    EXPECT_EQ(dc.GetMoney(), std::numeric_limits<int>::max());
}

TEST_F(DataCenterTest, GoldSurvivesARestart) {
    {
        DataCenter dc;
        dc.AddMoney(120);
        dc.UseMoney(20);
        dc.AddItem("Gem", 2);
    }
    DataCenter after = Restart();
    EXPECT_EQ(after.GetMoney(), 100);
    EXPECT_EQ(after.GetItemAmount("Gem"), 2);
    // Keys stand in the order they were first added, and the amounts are the final ones: 120 - 20
    // = 100 for Money and 2 for Gem.
    EXPECT_EQ(Prefs::GetString(G::DATA_CENTER), R"({"keys":["Money","Gem"],"values":[100,2]})");
}

TEST_F(DataCenterTest, GoldSurvivesAKillRightAfterAddMoney) {
    {
        DataCenter dc;
        dc.AddMoney(10);
    }
    // The store is closed before fork so that the child does not inherit an open one. The 10 gold
    // reaches the child through the directory.
    Prefs::Close();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit, so it runs neither TearDown, which would delete the
        // directory the parent still needs, nor the remaining tests. Code 3 tells the parent that
        // the store did not open.
        if (!Prefs::Open(dir_)) _exit(3);
        DataCenter dc;
        dc.LoadItems();
        dc.AddMoney(25);
        // SIGKILL cannot be caught, so no destructor or exit handler gets a chance to write. The
        // 25 gold survives only if AddMoney had already put it in the store's files.
        kill(getpid(), SIGKILL);
        _exit(4);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    ASSERT_TRUE(Prefs::Open(dir_));
    DataCenter after;
    EXPECT_EQ(after.LoadItems(), DataCenter::ItemsState::Loaded);
    // 10 from the parent plus 25 from the child. A result of 10 would mean that the child's last
    // gain was lost.
    EXPECT_EQ(after.GetMoney(), 35);
}

// A damaged stored text is reported, copied aside and never lost; what can be read is used.
TEST_F(DataCenterTest, DamagedStoreIsKeptAsideAndWhatCanBeReadIsRecovered) {
    struct Case {
        const char* stored;
        int recoveredMoney;
        const char* reason;
    };
    // Recovery works pair by pair. With two keys and one value, Money still gets 40; of two Money
    // entries the first one counts; a bad Gem amount does not cost the 55 gold beside it.
    // 3000000000 is above 2147483647, so it is dropped and not wrapped, which leaves 0.
    const Case cases[] = {
        {"not json at all", 0, "not valid JSON"},
        {R"({"keys":["Money"],"values":[12)", 0, "not valid JSON"},
        {"{}", 0, "\"keys\" is missing"},
        {R"({"keys":["Money","Gem"],"values":[40]})", 40, "2 keys but only 1 values"},
        {R"({"keys":["Money","Money"],"values":[40,7]})", 40, "appears twice"},
        {R"({"keys":["Gem","Money"],"values":["x",55]})", 55, "type must be number"},
        {R"({"keys":["Money"],"values":[3000000000]})", 0, "not whole 32-bit amounts"},
    };
    for (const Case& c : cases) {
        // Without this, the copy set aside by the previous case would still hold kDamagedKey, and
        // this case's different text would go under another key.
        Prefs::DeleteAll();
        Prefs::SetString(G::DATA_CENTER, c.stored);
        ASSERT_TRUE(Prefs::Save());

        LogCapture log;
        DataCenter dc;
        EXPECT_EQ(dc.LoadItems(), DataCenter::ItemsState::Damaged) << c.stored;
        EXPECT_EQ(dc.GetMoney(), c.recoveredMoney) << c.stored;
        // The count is taken before Restart, because that loads the same damaged text again.
        // ASSERT is needed since the next lines index the first error.
        ASSERT_EQ(log.Errors().size(), 1u) << c.stored;
        EXPECT_NE(log.Errors()[0].find("data_center: the stored item store is damaged"),
                  std::string::npos);
        EXPECT_NE(log.Errors()[0].find(c.reason), std::string::npos) << log.Errors()[0];

        // The damaged text is aside, on disk, and still in place until the next save.
        DataCenter reopened = Restart();
        EXPECT_EQ(Prefs::GetString(DataCenter::kDamagedKey), c.stored);
        EXPECT_EQ(Prefs::GetString(G::DATA_CENTER), c.stored);
        // Earning gold writes a sound store; the damaged copy stays.
        reopened.AddMoney(5);
        EXPECT_EQ(Prefs::GetString(DataCenter::kDamagedKey), c.stored);
        // The total shows that the new store was built from the recovered amount: the case with 40
        // gold must come back as 45, and a case with nothing recovered as 5.
        EXPECT_EQ(Restart().GetMoney(), c.recoveredMoney + 5) << c.stored;
    }
}

TEST_F(DataCenterTest, DamageLaterInAProcessKeepsTheItemsInMemory) {
    DataCenter dc;
    dc.AddMoney(300);
    // The stored text changes underneath a live DataCenter. Its readable part says Money is 1, so
    // the 300 checked below shows that items already in memory win over a partial recovery.
    Prefs::SetString(G::DATA_CENTER, R"({"keys":["Money","Gem"],"values":[1]})");
    EXPECT_EQ(dc.LoadItems(), DataCenter::ItemsState::Damaged);
    EXPECT_EQ(dc.GetMoney(), 300);
}

TEST_F(DataCenterTest, EachDifferentDamagedTextGetsItsOwnCopy) {
    DataCenter dc;
    Prefs::SetString(G::DATA_CENTER, "first damage");
    dc.LoadItems();
    dc.LoadItems();  // the same text again is not copied twice
    Prefs::SetString(G::DATA_CENTER, "second damage");
    dc.LoadItems();
    EXPECT_EQ(Prefs::GetString("data_center_damaged"), "first damage");
    EXPECT_EQ(Prefs::GetString("data_center_damaged_2"), "second damage");
    // Three loads saw two different texts, so a third copy would mean that the repeated load had
    // been counted as new damage.
    EXPECT_FALSE(Prefs::HasKey("data_center_damaged_3"));
}

TEST_F(DataCenterTest, StoreOfTheWrongTypeLeavesItemsAlone) {
    DataCenter dc;
    dc.items.Set("Money", 8);
    // The key now exists but holds an int. That is reported as NotText, separate from both Absent
    // and Damaged, and the 8 gold in memory must not be cleared.
    Prefs::SetInt(G::DATA_CENTER, 5);
    LogCapture log;
    EXPECT_EQ(dc.LoadItems(), DataCenter::ItemsState::NotText);
    EXPECT_EQ(dc.GetMoney(), 8);
    EXPECT_TRUE(log.Has(spdlog::level::err, "data_center: the stored item store is not text"));
}

TEST_F(DataCenterTest, EmptyStoredTextLeavesItemsUnchanged) {
    DataCenter dc;
    dc.items.Set("Money", 8);
    Prefs::SetString(G::DATA_CENTER, "");
    EXPECT_EQ(dc.LoadItems(), DataCenter::ItemsState::Absent);
    EXPECT_EQ(dc.GetMoney(), 8);
}

TEST_F(DataCenterTest, BrokenConfigurationKeepsTheOneLoadedBefore) {
    DataCenter dc;
    dc.AddMoney(70);
    ASSERT_TRUE(dc.Load(kSmallConfig));
    EXPECT_EQ(dc.gd.LevelCount(), 2);

    LogCapture log;
    // Load handles the configuration and the items together, yet its false result here speaks for
    // the configuration. The tree in gd is replaced only when the new text can be used.
    EXPECT_FALSE(dc.Load("{\"levels\": [ oops"));
    EXPECT_EQ(dc.gd.LevelCount(), 2);
    EXPECT_EQ(dc.GetMoney(), 70);  // the items still load
    EXPECT_TRUE(log.Has(spdlog::level::err, "game_data: not valid JSON"));
}

TEST_F(DataCenterTest, LoadReadsTheShippedConfiguration) {
    DataCenter dc;
    EXPECT_TRUE(dc.Load());
    // A lower bound, so levels can be added to the shipped file without touching this test.
    EXPECT_GE(dc.gd.LevelCount(), 30);
    EXPECT_EQ(dc.gd.GetLevelData(1).id, 1);
}

TEST_F(DataCenterTest, SkinsOneToEightOnly) {
    DataCenter dc;
    EXPECT_EQ(dc.GetSkinID(), 0);
    // Choosing a skin and owning it are stored separately. SaveSkin(3) makes 3 the current skin
    // but LoadSkin(3) stays false until GetSkin(3) grants it.
    dc.SaveSkin(3);
    EXPECT_EQ(dc.GetSkinID(), 3);
    EXPECT_FALSE(dc.LoadSkin(3));
    dc.GetSkin(3);
    EXPECT_TRUE(dc.LoadSkin(3));
    // The ids sit just outside both ends of 1 to 8, plus a negative one. The grant must be refused
    // before a key is written, not merely hidden when it is read.
    for (int id : {0, 9, -1}) {
        dc.GetSkin(id);
        EXPECT_FALSE(Prefs::HasKey("SKIN" + std::to_string(id))) << id;
        EXPECT_FALSE(dc.LoadSkin(id)) << id;
    }
    Prefs::SetInt("SKIN9", 1);  // even a stray key does not make skin 9 owned
    EXPECT_FALSE(dc.LoadSkin(9));
    DataCenter after = Restart();
    EXPECT_TRUE(after.LoadSkin(3));
    EXPECT_EQ(after.GetSkinID(), 3);
}

TEST_F(DataCenterTest, BrokenOrMissingConfigurationResourceIsReported) {
    // The front root is searched first, so the broken file hides the shipped one of the same name.
    // The inner braces on the next line close the stream, which flushes the text before Load reads
    // it.
    engine::Assets::AddRootFront(dir_);  // a root with a broken game_data.json in front
    { std::ofstream(dir_ + "/game_data.json") << "{ broken"; }
    DataCenter dc;
    LogCapture log;
    EXPECT_FALSE(dc.Load());
    EXPECT_TRUE(log.Has(spdlog::level::err, "game_data: not valid JSON"));
    auto roots = engine::Assets::Roots();
    // Asset roots are shared by the whole process. Taking the front one off again lets later tests
    // find the shipped configuration, and the checks above are EXPECTs so that this step is
    // reached even when they fail.
    roots.erase(roots.begin());
    engine::Assets::SetRoots(roots);

    log.Clear();
    EXPECT_FALSE(game::DataManager::GetInstance().LoadGameData("no_such_data").has_value());
    EXPECT_TRUE(log.Has(spdlog::level::err, "no_such_data: the configuration resource is missing"));
}
