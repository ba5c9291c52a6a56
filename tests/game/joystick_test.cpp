// The kingdom stick: the knob within reach of the base, the base dragged after a finger beyond
// it, zero direction while released or switched off; and the mover walking where it points.
#include "game/joystick.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/platform/input.h"
#include "engine/ui/rect_transform.h"
#include "game/player_move.h"

using game::Joystick;
using game::JoystickStep;

TEST(JoystickStep, KnobStaysWithinReachAndTheBaseFollowsBeyondIt) {
    // Within reach: the knob sits under the finger, the base stays.
    JoystickStep s = Joystick::Step({100, 100}, {130, 140}, 100.0f, false);
    EXPECT_EQ(s.knob, glm::vec2(130, 140));
    EXPECT_EQ(s.center, glm::vec2(100, 100));
    EXPECT_NEAR(s.direction.x, 0.6f, 1e-5f);
    EXPECT_NEAR(s.direction.y, 0.8f, 1e-5f);
    // Beyond: the knob stops at the reach; the base is dragged by what is left.
    s = Joystick::Step({100, 100}, {400, 100}, 100.0f, false);
    EXPECT_EQ(s.knob, glm::vec2(200, 100));
    EXPECT_EQ(s.center, glm::vec2(300, 100));
    EXPECT_EQ(s.direction, glm::vec2(1, 0));  // still towards the finger, three reaches away
    s = Joystick::Step({100, 100}, {100, 50}, 10.0f, false);  // up, five reaches in one frame
    EXPECT_EQ(s.direction, glm::vec2(0, -1));
    // A fixed stick keeps its base.
    s = Joystick::Step({100, 100}, {400, 100}, 100.0f, true);
    EXPECT_EQ(s.center, glm::vec2(100, 100));
    EXPECT_EQ(s.direction, glm::vec2(1, 0));
    // Finger on the base: no direction.
    s = Joystick::Step({100, 100}, {100, 100}, 100.0f, false);
    EXPECT_EQ(s.direction, glm::vec2(0, 0));
}

namespace {

class StickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        engine::Screen::SetSize(540, 960);
        engine::Input::Reset();
        engine_ = std::make_unique<engine::Engine>();
        physics_ = std::make_unique<engine::Physics>();
        engine::Input::Install();
        engine::SceneManager::RegisterBuilder("Play", [](engine::Scene&) {});
        engine::SceneManager::LoadScene("Play");
        engine_->Frame(kFrame);
        auto* o = engine::SceneObject::Create("Joystick");
        auto* base = engine::SceneObject::Create("Base", o->GetTransform());
        auto* knob = engine::SceneObject::Create("Knob", base->GetTransform());
        engine::RectTransform::Of(base)->sizeDelta = {200, 200};
        engine::RectTransform::Of(knob)->sizeDelta = {80, 80};
        stick = o->AddComponent<Joystick>();
        stick->center = engine::RectTransform::Of(base);
        stick->knob = engine::RectTransform::Of(knob);
        stick->OnCreate();  // the fields were set after creation: hide again as at creation
        base_ = base;
    }
    void TearDown() override {
        physics_.reset();
        engine_.reset();
        engine::Input::Reset();
        engine::log::SetQuiet(false);
    }
    void Frame() { engine_->Frame(kFrame); }
    static constexpr float kFrame = 1.0f / 60.0f;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Physics> physics_;
    Joystick* stick = nullptr;
    engine::SceneObject* base_ = nullptr;
};

}  // namespace

TEST_F(StickTest, AppearsUnderThePressPointsTheDragAndResetsOnRelease) {
    EXPECT_FALSE(base_->ActiveSelf());
    EXPECT_EQ(stick->direction, glm::vec2(0.0f));
    engine::Input::QueueTouch(engine::TouchEventType::Down, 0, {200, 500});
    Frame();
    EXPECT_TRUE(base_->ActiveSelf());
    EXPECT_TRUE(stick->isPress);
    EXPECT_EQ(stick->start, engine::Input::FromTopLeft({200, 500}));
    engine::Input::QueueTouch(engine::TouchEventType::Move, 0, {260, 500});
    Frame();
    EXPECT_NEAR(stick->direction.x, 1.0f, 1e-4f);
    EXPECT_NEAR(stick->direction.y, 0.0f, 1e-4f);
    // A fast drag, several reaches in one frame: the base follows and the stick still points on.
    engine::Input::QueueTouch(engine::TouchEventType::Move, 0, {520, 500});
    Frame();
    EXPECT_NEAR(stick->direction.x, 1.0f, 1e-4f);
    stick->openJoystick = false;
    Frame();
    EXPECT_EQ(stick->direction, glm::vec2(0.0f));
    engine::Input::QueueTouch(engine::TouchEventType::Up, 0, {260, 500});
    Frame();
    EXPECT_FALSE(base_->ActiveSelf());
    EXPECT_FALSE(stick->isPress);
    EXPECT_EQ(stick->direction, glm::vec2(0.0f));
}

TEST_F(StickTest, TheMoverWalksWhereTheStickPointsAndFacesItsWay) {
    auto* ground = engine::SceneObject::Create("Ground");
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->size = {50, 1, 50};
    auto* fig = engine::SceneObject::Create("Figure");
    fig->GetTransform()->SetPosition({0, 1.1f, 0});
    auto* cc = fig->AddComponent<engine::CharacterController>();
    auto* mover = fig->AddComponent<game::PlayerMove>();
    mover->controller = cc;
    mover->joystick = stick;
    mover->speed = 5.0f;
    for (int i = 0; i < 30; ++i) Frame();  // settle on the ground
    const glm::vec3 from = fig->GetTransform()->Position();
    EXPECT_FALSE(mover->run);
    stick->direction = {0.0f, 1.0f};
    stick->isPress = false;  // hold the direction without the stick's own update changing it
    stick->SetEnabled(false);
    for (int i = 0; i < 60; ++i) Frame();
    const glm::vec3 to = fig->GetTransform()->Position();
    EXPECT_NEAR(to.z - from.z, 5.0f, 0.6f);  // a second at speed 5 forward
    EXPECT_NEAR(to.x, from.x, 0.05f);
    EXPECT_TRUE(mover->run);
    EXPECT_NEAR(fig->GetTransform()->Forward().z, 1.0f, 1e-4f);
}
