// A fresh engine and tween system per test, frames of 1/60 s, a seeded random source.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_system.h"
#include "engine/tween/tweens.h"

namespace tweentest {

class TweenTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        engine::log::SetQuiet(true);
        engine_ = std::make_unique<engine::Engine>();
        tweens_ = std::make_unique<engine::TweenSystem>();
        engine::Random::Seed(7);
    }
    void TearDown() override {
        tweens_.reset();
        engine_.reset();
        engine::Time::SetScale(1.0f);
        engine::log::SetQuiet(false);
    }
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) engine_->Frame(dt);
    }
    // Seconds of play: the frames that many 1/60 s frames take.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    engine::Transform* MakeTransform(const std::string& name = "T") {
        return engine::SceneObject::Create(name)->GetTransform();
    }

    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::TweenSystem> tweens_;
};

}  // namespace tweentest
