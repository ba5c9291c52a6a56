// The play screen's layout on phones of other shapes: the level label keeps its share of the
// screen height, so that on a phone taller than 16:9 it does not rise into the first gate.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "engine/assets/engine_components.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/register_game.h"

namespace {

TEST(PlayCanvasLayout, TheLevelLabelKeepsItsShareOfTheScreenHeight) {
    engine::log::SetQuiet(true);
    auto engine = std::make_unique<engine::Engine>();
    auto tweens = std::make_unique<engine::TweenSystem>();
    engine::RegisterEngineComponents();
    game::RegisterGameComponents();
    engine::SceneManager::RegisterBuilder("Play", [](engine::Scene&) {});
    engine::SceneManager::LoadScene("Play");
    engine->Frame(1.0 / 60);
    engine::SceneObject* root = engine::Instantiate(std::string_view("UI/PlayCanvas"));
    ASSERT_NE(root, nullptr);
    auto* canvas = root->GetComponent<engine::Canvas>();
    engine::Transform* panel = root->GetTransform()->Find("LevelPanel");
    ASSERT_TRUE(canvas && panel);
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{540, 960}, Case{540, 1170}, Case{360, 1000}, Case{960, 540}}) {
        engine::Screen::SetSize(c.width, c.height);
        canvas->UpdateLayout();
        // The panel's pivot is its top edge; screen space has a bottom-left origin.
        const float top = engine::RectTransform::Find(panel->Owner())->ScreenPosition().y;
        EXPECT_NEAR((c.height - top) / c.height, 220.0f / 1920.0f, 0.002f)
            << c.width << "x" << c.height;
    }
    engine::Screen::SetSize(540, 960);
    tweens.reset();
    engine.reset();
    engine::log::SetQuiet(false);
}

}  // namespace
