// The game controller with its touch reader: a press on the play screen starts the level and the
// crowd in one go, lifting the finger goes back to Start, and no input once the game is over.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/platform/input.h"
#include "game/game_manager.h"
#include "game/user_input.h"

using game::GameManager;
using game::GamePhase;

namespace {

class SteeringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        engine::Screen::SetSize(540, 960);
        engine::Input::Reset();
        engine_ = std::make_unique<engine::Engine>();
        engine::Input::Install();
        game::UserInput::SetOverUiQuery([](glm::vec2) { return false; });
        engine::SceneManager::RegisterBuilder("Play", [](engine::Scene&) {});
        engine::SceneManager::LoadScene("Play");
        engine_->Frame(kFrame);
        gm = engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
        engine_->Frame(kFrame);  // its first frame: the touch reader and the radii
    }
    void TearDown() override {
        engine_.reset();
        game::UserInput::SetOverUiQuery(nullptr);
        engine::Input::Reset();
        engine::log::SetQuiet(false);
    }
    static constexpr float kFrame = 1.0f / 60.0f;
    std::unique_ptr<engine::Engine> engine_;
    GameManager* gm = nullptr;
};

}  // namespace

TEST_F(SteeringTest, OnePressStartsTheLevelAndTheCrowdLiftingReturnsToStart) {
    ASSERT_EQ(gm->gp, GamePhase::Prepare);
    gm->ControlStart({10, 10});  // the handler alone keeps to its phase rule
    EXPECT_EQ(gm->gp, GamePhase::Prepare);
    EXPECT_EQ(gm->startpos, glm::vec2(10, 10));
    EXPECT_EQ(gm->m_fMaxRaduis, 540.0f);
    EXPECT_TRUE(gm->isMaskUI);
    engine::Input::QueueTouch(engine::TouchEventType::Down, 0, {270, 700});
    engine_->Frame(kFrame);
    EXPECT_EQ(gm->gp, GamePhase::Play);
    EXPECT_TRUE(gm->isMaskUI);  // from the first finger-down on, the interface masks touches
    engine::Input::QueueTouch(engine::TouchEventType::Up, 0, {270, 700});
    engine_->Frame(kFrame);
    EXPECT_EQ(gm->gp, GamePhase::Start);
    engine::Input::QueueTouch(engine::TouchEventType::Down, 0, {100, 700});
    engine_->Frame(kFrame);
    EXPECT_EQ(gm->gp, GamePhase::Play);  // every later press: Start -> Play again
}

TEST_F(SteeringTest, NoInputIsReadOnceTheGameIsOver) {
    gm->GameOver();
    engine::Input::QueueTouch(engine::TouchEventType::Down, 0, {270, 700});
    engine_->Frame(kFrame);
    EXPECT_EQ(gm->gp, GamePhase::GameOver);
    EXPECT_EQ(gm->startpos, glm::vec2(0.0f));
}
