// A fresh engine with input and the interface installed on a 540 × 960 screen (canvas scale 0.5),
// and helpers to build canvases and to tap like a finger.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/assets.h"
#include "engine/assets/engine_components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/render/draw_list_2d.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        engine::Screen::SetSize(540, 960);
        engine::Input::Reset();
        engine_ = std::make_unique<engine::Engine>();
        engine::RegisterEngineComponents();
        engine::Input::Install();
        engine::Ui::Install();
        engine::Assets::TakeErrors();
    }
    void TearDown() override {
        engine_.reset();
        engine::Input::Reset();
        engine::Screen::SetSize(540, 960);
        engine::Time::SetScale(1.0f);
        engine::log::SetQuiet(false);
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine_->Frame(1.0f / 60.0f);
    }

    engine::Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        auto* o = engine::SceneObject::Create(name);
        auto* c = o->AddComponent<engine::Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    // An element at `center` (canvas units from the canvas centre) of `size`.
    engine::SceneObject* MakeElement(const std::string& name, engine::SceneObject* parent, glm::vec2 center,
                                     glm::vec2 size) {
        auto* o = engine::SceneObject::Create(name, parent->GetTransform());
        auto* r = engine::RectTransform::Of(o);
        r->sizeDelta = size;
        r->SetAnchoredPositionField(center);
        return o;
    }
    engine::Button* MakeButton(const std::string& name, engine::SceneObject* parent, glm::vec2 center,
                               glm::vec2 size, std::string* log = nullptr) {
        auto* o = MakeElement(name, parent, center, size);
        o->AddComponent<engine::UiImage>();
        auto* b = o->AddComponent<engine::Button>();
        if (log) b->onClick.AddListener([log, name] { *log += name + ";"; });
        return b;
    }
    // Screen point (bottom-left origin) of a canvas point on the 540 × 960 screen.
    static glm::vec2 ScreenOf(glm::vec2 canvasPoint) { return glm::vec2(270.0f, 480.0f) + canvasPoint * 0.5f; }
    static glm::vec2 TopLeft(glm::vec2 screen) { return {screen.x, 960.0f - screen.y}; }

    // A finger going down in one frame and up in the next, at a canvas point.
    void Tap(glm::vec2 canvasPoint, glm::vec2 releaseAt) {
        engine::Input::QueueTouch(engine::TouchEventType::Down, 0, TopLeft(ScreenOf(canvasPoint)));
        Frames();
        engine::Input::QueueTouch(engine::TouchEventType::Up, 0, TopLeft(ScreenOf(releaseAt)));
        Frames();
    }
    void Tap(glm::vec2 canvasPoint) { Tap(canvasPoint, canvasPoint); }

    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace uitest
