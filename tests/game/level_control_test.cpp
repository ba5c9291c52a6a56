// Level set-up: every shipped level has one multiplier gate per value of its map, in order, and
// shows the values; a template and map that disagree are reported and filled as far as they
// match.
#include "game/level_control.h"
#include "game/register_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../data/log_capture.h"
#include "content/mutiple.h"
#include "data/data_center.h"
#include "data/g.h"
#include "engine/assets/assets.h"
#include "engine/assets/engine_components.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/text_label.h"
#include "engine/services/game_analytics.h"
#include "engine/tween/tween_system.h"
#include "game/game_scene.h"


using namespace game;

namespace {

// A gate's label ("x3"). Built by appending: GCC 12 warns falsely (-Wrestrict) on "x" + text.
std::string Label(int multiplier) {
    std::string text(1, 'x');
    text += std::to_string(multiplier);
    return text;
}

class LevelTemplates : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_ = std::make_unique<engine::Engine>();
        physics_ = std::make_unique<engine::Physics>();
        tweens_ = std::make_unique<engine::TweenSystem>();
        engine::RegisterEngineComponents();
        RegisterGameComponents();
        engine::SceneManager::RegisterBuilder("Play", [](engine::Scene&) {});
        engine::SceneManager::LoadScene("Play");
        engine_->Frame(1.0f / 60);
        auto text = engine::Assets::LoadText("game_data");
        ASSERT_TRUE(text);
        ASSERT_TRUE(data_.LoadConfig(*text));
        engine::Assets::TakeErrors();
    }
    void TearDown() override {
        tweens_.reset();
        physics_.reset();
        engine_.reset();
    }
    std::vector<Mutiple*> Gates(engine::SceneObject* level) {
        std::vector<Mutiple*> gates;
        level->GetComponentsInChildren<Mutiple>(gates, true);
        return gates;
    }
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Physics> physics_;
    std::unique_ptr<engine::TweenSystem> tweens_;
    DataCenter data_;
};

// The test fixtures' level templates in front of the shipped ones, and the shipped game data
// with extra maps naming them, for one test; both are put back as they were at its end.
class FixtureMaps {
  public:
    explicit FixtureMaps(const GameData& shipped)
        : roots_(engine::Assets::Roots()), saved_(G::dc) {
        engine::Assets::AddRootFront(CROWDKEEP_TEST_DIR "/fixtures");
        G::dc.gd = shipped;
    }
    ~FixtureMaps() {
        G::dc = saved_;
        engine::Assets::SetRoots(roots_);
        engine::Assets::ClearCache();
    }
    void Add(int id, const std::string& name, std::vector<int> multipleDoors = {}) {
        MapData map;
        map.id = id;
        map.mapName = name;
        map.multipleDoors = std::move(multipleDoors);
        G::dc.gd.mapDict[id] = map;
    }

  private:
    std::vector<std::string> roots_;
    DataCenter saved_;
};

}  // namespace

TEST_F(LevelTemplates, EveryShippedLevelHasItsMapsGatesInOrderAndShowsTheirValues) {
    ASSERT_FALSE(data_.gd.mapDict.empty());  // each map's template is checked below
    for (const auto& [id, map] : data_.gd.mapDict) {
        SCOPED_TRACE(map.mapName);
        engine::SceneObject* level = engine::Instantiate("Level/" + map.mapName);
        ASSERT_NE(level, nullptr);
        EXPECT_TRUE(engine::Assets::TakeErrors().empty());
        auto* control = level->GetComponentInChildren<LevelControl>(true);
        ASSERT_NE(control, nullptr);
        testing_support::LogCapture log;
        control->InitMapData(map);
        EXPECT_TRUE(log.Texts(spdlog::level::err).empty());
        const auto gates = Gates(level);
        ASSERT_EQ(gates.size(), map.multipleDoors.size());
        float lastZ = -1e9f;
        for (size_t i = 0; i < gates.size(); ++i) {
            EXPECT_EQ(gates[i]->mutiple, map.multipleDoors[i]);
            const float z = gates[i]->GetTransform()->Position().z;
            EXPECT_GT(z, lastZ);  // met in the order of the map's values
            lastZ = z;
            auto* label = gates[i]->doorText->GetComponent<engine::TextLabel>();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text, Label(map.multipleDoors[i]));
            EXPECT_EQ(gates[i]->Owner()->Tag(), "Multiple");
        }
        // The crowd hides the finish marker when it reaches it: the line drawn at the finish
        // must not be part of it, or it vanishes under the crowd that stops there.
        engine::SceneObject* marker = engine::SceneObject::FindWithTag("Target");
        ASSERT_NE(marker, nullptr);
        EXPECT_TRUE(marker->GetComponentsInChildren<engine::MeshRenderer>(true).empty());
        engine::Destroy(level);
        engine_->Frame(1.0f / 60);
    }
}

TEST_F(LevelTemplates, AMapWithMoreValuesThanGatesIsReportedAndFilledAsFarAsItGoes) {
    MapData map = data_.gd.mapDict.at(1);  // three gates
    map.multipleDoors = {4, 5, 6, 7};
    engine::SceneObject* level = engine::Instantiate("Level/" + map.mapName);
    auto* control = level->GetComponentInChildren<LevelControl>(true);
    testing_support::LogCapture log;
    control->InitMapData(map);
    const auto errors = log.Texts(spdlog::level::err);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "当前关卡翻倍门数据错误！！！！");
    const auto gates = Gates(level);
    ASSERT_EQ(gates.size(), 3u);
    EXPECT_EQ(gates[0]->mutiple, 4);
    EXPECT_EQ(gates[2]->mutiple, 6);

    EXPECT_EQ(errors.back(), "Level/Map1: the level has 3 multiplier gates but map 1's multipleDoors "
                             "gives 4 values; x7 is not used");

    map.multipleDoors = {9};
    control->InitMapData(map);
    EXPECT_EQ(gates[0]->mutiple, 9);
    EXPECT_EQ(gates[1]->mutiple, 5);  // left as it was
}

TEST_F(LevelTemplates, AGateTheMapLeavesOutMultipliesByWhatItShows) {
    MapData map = data_.gd.mapDict.at(1);  // three gates
    map.multipleDoors = {4};
    engine::SceneObject* level = engine::Instantiate("Level/" + map.mapName);
    const auto gates = Gates(level);
    ASSERT_EQ(gates.size(), 3u);
    gates[2]->mutiple = 4;  // a designer's own value, unlike the label the template shows
    testing_support::LogCapture log;
    level->GetComponentInChildren<LevelControl>(true)->InitMapData(map);
    EXPECT_EQ(gates[0]->mutiple, 4);
    for (size_t i = 1; i < gates.size(); ++i) {
        const int own = i == 2 ? 4 : 2;
        EXPECT_EQ(gates[i]->doorText->GetComponent<engine::TextLabel>()->text,
                  Label(own));
        EXPECT_EQ(gates[i]->mutiple, own);
    }
    EXPECT_EQ(log.Texts(spdlog::level::err).back(),
              "Level/Map1: the level has 3 multiplier gates but map 1's multipleDoors gives 1 "
              "values; Gate1 keeps its own x2, Gate2 keeps its own x4");
}

// The values go to the gates in the template's order; a gate moved past the next one would
// shuffle them along the track, and says so.
TEST_F(LevelTemplates, GatesOutOfTrackOrderAreReported) {
    MapData map = data_.gd.mapDict.at(1);
    engine::SceneObject* level = engine::Instantiate("Level/" + map.mapName);
    const auto gates = Gates(level);
    ASSERT_EQ(gates.size(), 3u);
    const glm::vec3 second = gates[1]->GetTransform()->Position();
    gates[0]->GetTransform()->SetPosition(second + glm::vec3(0, 0, 10));
    testing_support::LogCapture log;
    level->GetComponentInChildren<LevelControl>(true)->InitMapData(map);
    const auto errors = log.Texts(spdlog::level::err);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Level/Map1: Gate1 (z ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("comes after Gate0"), std::string::npos) << errors[0];
}

// Things a designer placed where they cannot work are named when the level is built: two
// finish markers, a gate beyond the finish, gates closer than the crowd can take them one after
// the other, a neutral group standing in a trap or on a weapon pickup, a finish behind the crowd.
TEST_F(LevelTemplates, WhatIsPlacedWhereItCannotWorkIsReportedWhenTheLevelIsBuilt) {
    FixtureMaps maps(data_.gd);
    maps.Add(98, "Misplaced", {2, 3, 4});
    maps.Add(97, "Backwards");
    auto* scene = engine::SceneObject::Create("GameScene")->AddComponent<GameScene>();
    const auto has = [](const std::vector<std::string>& lines, const std::string& start) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    {
        testing_support::LogCapture log;
        scene->CreateScene(98);
        const auto warnings = log.Texts(spdlog::level::warn);
        EXPECT_TRUE(has(warnings, "GameScene/Misplaced/Finish2: a second finish marker besides "
                                  "GameScene/Misplaced/Finish;"));
        EXPECT_TRUE(has(warnings, "GameScene/Misplaced/Gate2: the gate (z 120) is beyond the "
                                  "finish marker (z 100);"));
        EXPECT_TRUE(has(warnings, "Level/Misplaced: Gate1 (z 25) is only 5 after Gate0 (z 20);"));
        EXPECT_TRUE(has(warnings, "GameScene/Misplaced/Neutral: the neutral group (within 2 of x "
                                  "0, z 60) reaches into the trap GameScene/Misplaced/Spikes;"));
        EXPECT_TRUE(has(warnings, "GameScene/Misplaced/Neutral: the neutral group (within 2 of x "
                                  "0, z 60) reaches onto the weapon pickup "
                                  "GameScene/Misplaced/Weapon; its units take it"));
        // The drop beside it is out of the group's reach, the kill box below the ground is not
        // a trap of its own, and the finish it meets is ahead.
        EXPECT_FALSE(has(warnings, "GameScene/Misplaced/Neutral: the neutral group (within 2 of "
                                   "x 0, z 60) reaches over"));
        EXPECT_FALSE(has(warnings, "GameScene/Misplaced/Finish: the finish marker"));
        EXPECT_EQ(warnings.size(), 5u);
    }
    {
        testing_support::LogCapture log;
        scene->CreateScene(97);
        EXPECT_TRUE(has(log.Texts(spdlog::level::warn),
                        "GameScene/Backwards/Finish: the finish marker (z 40) is not ahead of the "
                        "crowd (z 50);"));
    }
}

// A level template a designer broke (no crowd, no finish marker, a gate without its label, a
// collider of no size) still builds, and each fault is named when it is built.
TEST_F(LevelTemplates, WhatALevelCannotBePlayedWithoutIsReportedWhenItIsBuilt) {
    FixtureMaps maps(data_.gd);
    maps.Add(99, "Broken");
    auto* scene = engine::SceneObject::Create("GameScene")->AddComponent<GameScene>();
    auto analytics = std::make_unique<engine::DesktopGameAnalytics>("");
    const engine::DesktopGameAnalytics* events = analytics.get();
    engine::InstallGameAnalytics(std::move(analytics));
    testing_support::LogCapture log;
    scene->CreateScene(99);
    EXPECT_TRUE(events->Events().empty()) << "a level that cannot be played never starts";
    const auto errors = log.Texts(spdlog::level::err);
    const auto has = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    };
    EXPECT_TRUE(has(errors, "GameScene/Broken/Gate0: the gate has no \"DoorText\" child; its "
                            "multiplier is not shown"));
    EXPECT_TRUE(has(
        errors, "Level/Broken: the template has no PlayerGroupControl; there is no crowd to play"));
    EXPECT_TRUE(has(errors, "Level/Broken: the template has no finish marker (a collider tagged "
                            "\"Target\"); the level cannot end"));
    const auto warnings = log.Texts(spdlog::level::warn);
    EXPECT_TRUE(has(warnings, "GameScene/Broken/Gate0: the collider has no size and touches nothing"));
    EXPECT_TRUE(has(warnings, "GameScene/Broken/Gate1: the gate has no collider; the crowd passes "
                              "through it"));
    EXPECT_TRUE(has(warnings, "GameScene/Broken/Spikes: the tag \"trap\" is not \"Trap\"; "
                              "nothing reacts to it"));
    // A level without a crowd can never be played: the run is told to end.
    EXPECT_TRUE(engine_->Failed());
    engine_->Frame(1.0f / 60);  // the neutral group looks for its units at its first frame
    EXPECT_TRUE(has(log.Texts(spdlog::level::warn),
                    "GameScene/Broken/Neutral: the neutral group has no units: its count is 0 and "
                    "no unit is placed under it"));
    // The shipped levels have everything: building one says nothing of the kind.
    testing_support::LogCapture quiet;
    scene->CreateScene(1);
    EXPECT_TRUE(quiet.Texts(spdlog::level::err).empty());
    EXPECT_TRUE(quiet.Texts(spdlog::level::warn).empty());
    ASSERT_EQ(events->Events().size(), 1u);
    EXPECT_EQ(events->Events()[0]["status"], "start");
    engine::InstallGameAnalytics(nullptr);
}
