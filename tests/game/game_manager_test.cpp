// The play scene's spine: building the level from the stored level number, the phases, money,
// vibration, the way to the next level and a broken configuration.
#include <gtest/gtest.h>

#include <limits>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/object_pool_manager.h"
#include "crowd/player_group_control.h"
#include "data/g.h"
#include "engine/assets/assets.h"
#include "engine/assets/engine_components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/timer_manager.h"
#include "engine/physics/physics.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/services/game_analytics.h"
#include "engine/tween/tween_system.h"
#include "game/game_manager.h"
#include "game/game_scene.h"
#include "game/register_game.h"


using namespace engine;
using namespace game;

namespace {

// Runs the real play scene against a throwaway preferences directory and checks what the game
// controller makes of the stored values. Each test writes preferences first and then calls
// LoadPlay, because the level and the vibration switch are read while the scene loads. After that
// it drives GameManager directly and compares its fields, the stored preferences and the recorded
// analytics events. Preferences, analytics and the player's data are global, so the fixture sets
// them up and resets them around every test.
class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        // Process id and test name together make the directory unique, so tests running in
        // parallel processes do not share preferences.
        dir_ = std::filesystem::temp_directory_path() /
               ("ck_gm_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        Prefs::Open(dir_.string());
        auto analytics = std::make_unique<DesktopGameAnalytics>("");
        // The plain pointer is taken before ownership moves to the installed service; it is valid
        // until TearDown installs nullptr.
        analytics_ = analytics.get();
        InstallGameAnalytics(std::move(analytics));
        engine_ = std::make_unique<Engine>();
        timers_ = std::make_unique<TimerManager>();
        tweens_ = std::make_unique<TweenSystem>();
        physics_ = std::make_unique<Physics>();
        RegisterEngineComponents();
        RegisterGameComponents();
        SceneManager::LoadBuildList();
        // The data centre is global and would carry gold over from an earlier test in the same
        // process.
        G::dc = DataCenter{};
    }
    void TearDown() override {
        // The engine shuts down while physics, tweens and timers still exist; they are then
        // released in the reverse order of their creation, the engine last.
        engine_->Shutdown();
        physics_.reset();
        tweens_.reset();
        timers_.reset();
        engine_.reset();
        ObjectPoolManager::instance().Destroy();
        InstallGameAnalytics(nullptr);
        // Preferences are closed before their directory is deleted.
        Prefs::Close();
        std::filesystem::remove_all(dir_);
        G::dc = DataCenter{};
        log::SetQuiet(false);
    }
    void LoadPlay() {
        SceneManager::LoadScene("PlayScene");
        Frames(2);  // loaded at the end of the first, first frames in the second
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Frame(1.0f / 60);
    }
    std::filesystem::path dir_;
    DesktopGameAnalytics* analytics_ = nullptr;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<TimerManager> timers_;
    std::unique_ptr<TweenSystem> tweens_;
    std::unique_ptr<Physics> physics_;
};

TEST_F(GameManagerTest, BuildsTheStoredLevelAndWalksThePhases) {
    // Must be stored before LoadPlay, as the controller picks its level while loading.
    Prefs::SetInt("Level", 23);  // a level whose record replays an earlier map (mapId -1)
    LoadPlay();
    GameManager* gm = GameManager::instance;
    ASSERT_NE(gm, nullptr);
    EXPECT_EQ(gm->curLevel, 23);
    EXPECT_EQ(gm->curLevelData.id, 23);
    EXPECT_GT(gm->currentID, 0) << "a replay level plays a real map";
    ASSERT_NE(GameScene::instance, nullptr);
    EXPECT_EQ(GameScene::instance->currentMapData.id, gm->currentID);
    EXPECT_TRUE(gm->playerGroup) << "the crowd of the built level";
    ASSERT_FALSE(analytics_->Events().empty());
    EXPECT_EQ(analytics_->Events().back()["name"],
              "Level_" + GameScene::instance->currentMapData.mapName);

    // The rows form one sequence, each starting in the phase the row before left behind. That is
    // why the same ControlStart call leaves Prepare alone but turns Start into Play.
    struct Step {
        const char* what;
        std::function<void()> act;
        GamePhase expected;
    };
    const Step steps[] = {
        {"a touch during Prepare only records its position", [&] { gm->ControlStart({10, 10}); },
         GamePhase::Prepare},
        {"the start control", [&] { gm->GameStart(); }, GamePhase::Start},
        {"finger down", [&] { gm->ControlStart({270, 500}); }, GamePhase::Play},
        {"finger up", [&] { gm->ControlEnd({270, 500}); }, GamePhase::Start},
        {"a second finger-down plays again", [&] { gm->ControlStart({270, 500}); }, GamePhase::Play},
        {"game over", [&] { gm->GameOver(); }, GamePhase::GameOver},
        {"no touch is read after game over", [&] { gm->ControlEnd({0, 0}); }, GamePhase::GameOver},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(gm->gp, s.expected) << s.what;
    }
}

TEST_F(GameManagerTest, RockerValueHasADeadZoneAndIsPositiveToTheLeft) {
    LoadPlay();
    GameManager* gm = GameManager::instance;
    // Without this the phase would still be Prepare, where a touch does not begin play.
    gm->GameStart();
    gm->ControlStart({270, 500});
    const struct {
        float x;
        float expected;
    } rows[] = {{274, 0.0f}, {270 - 100, 100.0f / (540 - 5)}, {270 + 200, -200.0f / 535}, {-2000, 1.0f}};
    for (const auto& r : rows) {
        gm->ControlMove({r.x, 500});
        EXPECT_NEAR(gm->GetRockerValue(), r.expected, 1e-5) << r.x;
    }
    gm->ControlEnd({0, 0});
    // The last move left the value at its cap of 1, so the zero here comes from the release.
    EXPECT_EQ(gm->GetRockerValue(), 0.0f);
    EXPECT_EQ(gm->GetRockerDirection(), glm::vec2(0.0f));
}

TEST_F(GameManagerTest, VibrationAtMostOncePerTenthOfASecond) {
    LoadPlay();
    GameManager* gm = GameManager::instance;
    engine::Haptics::ResetCounts();
    // No frame passes inside the loop, so all thirty calls fall at the same moment and only the
    // first may vibrate.
    for (int i = 0; i < 30; ++i) gm->EquipmentShake();
    EXPECT_EQ(engine::Haptics::VibrateCount(), 1);
    // Seven frames are about 0.117 s; six would sit right on the 0.1 s limit, where rounding
    // decides.
    Frames(7);  // > 0.1 s
    gm->EquipmentShake();
    EXPECT_EQ(engine::Haptics::VibrateCount(), 2);
    Prefs::SetInt("Haptics", 0);
    SceneManager::ReloadActiveScene();
    Frames(2);
    // Waits out the 0.1 s gap after the reload, so a missing vibration can only be due to the
    // switch.
    Frames(7);
    // The reload built a new controller, so it is fetched again; gm belongs to the scene that is
    // gone.
    GameManager::instance->EquipmentShake();
    EXPECT_EQ(engine::Haptics::VibrateCount(), 2) << "the switch is read at the next load";
}

TEST_F(GameManagerTest, MoneyIsSavedAtOnceAndNextLevelRaisesTheStoredLevelOnly) {
    Prefs::SetInt("Level", 21);
    LoadPlay();
    GameManager* gm = GameManager::instance;
    gm->AddMoney(120);
    gm->UseMoney(20);
    EXPECT_EQ(G::dc.GetMoney(), 100);
    gm->NextLevel();
    EXPECT_EQ(gm->curLevel, 21) << "curLevel stays until the scene loads again";
    EXPECT_EQ(Prefs::GetInt("Level"), 22);
    EXPECT_EQ(analytics_->Events().back()["status"], "complete");
    EXPECT_EQ(analytics_->Events().back()["name"], "Level_21");
    // A fresh process sees the gold and the level.
    Prefs::Close();
    // Reopening the same directory and loading into a separate DataCenter keeps the check
    // independent of G::dc, which still holds the 100 in memory.
    Prefs::Open(dir_.string());
    DataCenter fresh;
    fresh.Load();
    EXPECT_EQ(fresh.GetMoney(), 100);
    EXPECT_EQ(Prefs::GetInt("Level"), 22);
    // Finishing the level also enters it in the replay record; nothing was stored there before, so
    // 21 stands alone.
    EXPECT_EQ(Prefs::GetString("last_level_record"), "21");
}

// Zero and negative levels are played as level 1, and the next stored level counts from that: -5
// leads to 2, not -4. At the largest int the count stays put, since adding one would overflow.
TEST_F(GameManagerTest, ASavedLevelOutsideTheLevelsIsPlayedAsItsNearestLevel) {
    struct Case {
        int saved, played, next;
    };
    for (const Case c : {Case{0, 1, 2}, Case{-5, 1, 2},
                         Case{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                              std::numeric_limits<int>::max()}}) {
        Prefs::SetInt("Level", c.saved);
        LoadPlay();
        GameManager* gm = GameManager::instance;
        ASSERT_NE(gm, nullptr);
        EXPECT_EQ(gm->curLevel, c.played) << c.saved;
        gm->AddLevel();
        EXPECT_EQ(Prefs::GetInt("Level"), c.next) << c.saved << ": the count stops at the top";
    }
}

TEST_F(GameManagerTest, ABrokenConfigurationKeepsTheSavedGoldAndLevel) {
    G::dc.AddMoney(500);
    Prefs::SetInt("Level", 4);
    Prefs::Save();
    const auto broken = dir_ / "assets";
    std::filesystem::create_directories(broken);
    // The JSON breaks off in the middle of a record. The stream is a temporary, so it is flushed
    // and closed at the end of this statement, before the load reads the file.
    std::ofstream(broken / "game_data.json") << "{ \"levels\": [ {\"id\": 1, ";
    // The front root is searched first, so the broken file hides the real game data.
    Assets::AddRootFront(broken.string());
    // Emptying the data in memory means the 500 checked below can only come from the stored
    // preferences.
    G::dc = DataCenter{};
    LoadPlay();
    // The roots are put back before the first check, because a failing ASSERT leaves the test at
    // once and later tests would then search a deleted directory.
    Assets::SetRoots({CROWDKEEP_ASSET_DIR, CROWDKEEP_GEN_ASSET_DIR});
    ASSERT_NE(GameManager::instance, nullptr) << "the game goes on";
    EXPECT_EQ(G::dc.GetMoney(), 500);
    EXPECT_EQ(Prefs::GetInt("Level"), 4);
}

}  // namespace
