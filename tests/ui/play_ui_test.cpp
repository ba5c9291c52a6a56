// The play screen's pop-ups: the crowd's join and drop feedback grows in, holds and goes away,
// and a pop-up still showing is not started again.
#include "ui/play_ui.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_system.h"

namespace {

class PlayUIPopups : public ::testing::Test {
  protected:
    void SetUp() override {
        engine_ = std::make_unique<engine::Engine>();
        tweens_ = std::make_unique<engine::TweenSystem>();
        engine::SceneManager::RegisterBuilder("Play", [](engine::Scene&) {});
        engine::SceneManager::LoadScene("Play");
        Frames(1);
        engine::SceneObject* canvas = engine::SceneObject::Create("Canvas");
        ui_ = canvas->AddComponent<game::PlayUI>();
        for (const char* name : {"Join", "Drop"}) {
            engine::SceneObject* o = engine::SceneObject::Create(name, canvas->GetTransform());
            o->SetActive(false);
            (name[0] == 'J' ? ui_->join : ui_->drop) = o;
        }
    }
    void TearDown() override {
        tweens_.reset();
        engine_.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Frame(1.0 / 60);
    }
    static float Scale(const engine::Ref<engine::SceneObject>& o) {
        return o->GetTransform()->LocalScale().x;
    }
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::TweenSystem> tweens_;
    game::PlayUI* ui_ = nullptr;
};

}  // namespace

TEST_F(PlayUIPopups, GrowHoldShrinkAwayAndAreNotRestartedWhileShowing) {
    ui_->ShowJoin();
    EXPECT_TRUE(ui_->join->ActiveSelf());
    EXPECT_FALSE(ui_->drop->ActiveSelf());
    EXPECT_EQ(Scale(ui_->join), 0.0f);
    Frames(15);  // 0.25 s: growing
    const float half = Scale(ui_->join);
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, 0.7f);
    ui_->ShowJoin();  // still showing: goes on where it is
    EXPECT_GE(Scale(ui_->join), half);
    Frames(21);  // 0.6 s: full size, holding
    EXPECT_NEAR(Scale(ui_->join), 0.7f, 1e-4f);
    EXPECT_TRUE(ui_->join->ActiveSelf());
    Frames(24);  // 1.0 s: shrunk away and hidden
    EXPECT_FALSE(ui_->join->ActiveSelf());
    // Shown again from the start once it is gone; the drop pop-up plays the same way.
    ui_->ShowJoin();
    EXPECT_EQ(Scale(ui_->join), 0.0f);
    ui_->ShowDrop();
    Frames(60);
    EXPECT_FALSE(ui_->join->ActiveSelf());
    EXPECT_FALSE(ui_->drop->ActiveSelf());
}
