// Easing curves: endpoints, shapes that name mix-ups would break, the default ease.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/tween/ease.h"
#include "tween_fixture.h"

using namespace engine;
using namespace tweentest;

namespace {

TEST(EaseTest, EveryEaseStartsAtZeroEndsAtOneAndGetsThereContinuously) {
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = static_cast<Ease>(i);
        SCOPED_TRACE(EaseName(e));
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f);
        // No jump at either end (Penner's exponential curves stop 0.1 % short unless normalised;
        // the circular ones are steep there, hence the small step).
        EXPECT_NEAR(EaseValue(e, 1e-6f), 0.0f, 2e-3f);
        EXPECT_NEAR(EaseValue(e, 1.0f - 1e-6f), 1.0f, 2e-3f);
        // The exponential curves are flat at their ends: no step at all there.
        if (e == Ease::InExpo || e == Ease::OutExpo || e == Ease::InOutExpo) {
            EXPECT_NEAR(EaseValue(e, 1e-6f), 0.0f, 1e-4f);
            EXPECT_NEAR(EaseValue(e, 1.0f - 1e-6f), 1.0f, 1e-4f);
        }
        // Outside [0, 1] the time is clamped.
        EXPECT_EQ(EaseValue(e, -0.5f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.5f), 1.0f);
    }
}

TEST(EaseTest, CurvesHaveTheirNamedShapes) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.25f},      {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},      {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},  {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},    {Ease::OutSine, 0.5f, 0.70710678f},
        {Ease::OutCirc, 0.5f, 0.8660254f}, {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease) << " at " << c.t;
    }
    // Symmetric in-out curves pass the middle at one half.
    for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart,
                   Ease::InOutQuint, Ease::InOutExpo, Ease::InOutCirc, Ease::InOutElastic,
                   Ease::InOutBack, Ease::InOutBounce}) {
        EXPECT_NEAR(EaseValue(e, 0.5f), 0.5f, 1e-5f) << EaseName(e);
    }
    float backMax = 0.0f, backMin = 0.0f, bounceMin = 1.0f, bounceMax = 0.0f;
    for (int i = 0; i <= 100; ++i) {
        const float t = i / 100.0f;
        backMax = std::max(backMax, EaseValue(Ease::OutBack, t));
        backMin = std::min(backMin, EaseValue(Ease::InBack, t));
        bounceMin = std::min(bounceMin, EaseValue(Ease::OutBounce, t));
        bounceMax = std::max(bounceMax, EaseValue(Ease::OutBounce, t));
    }
    EXPECT_GT(backMax, 1.05f);  // OutBack overshoots the end
    EXPECT_LT(backMin, -0.05f);  // InBack pulls back first
    EXPECT_GE(bounceMin, 0.0f);  // OutBounce stays between the ends
    EXPECT_LE(bounceMax, 1.0f + 1e-6f);
}

class EaseTweenTest : public TweenTest {};

TEST_F(EaseTweenTest, TweensEndExactlyOnTheirValueWithAnyEaseAndDefaultToOutQuad) {
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = static_cast<Ease>(i);
        float v = 0.0f;
        Tweens::Float(3.0f, 7.0f, 0.25f, [&](float x) { v = x; }).SetEase(e);
        Seconds(0.25f);
        EXPECT_EQ(v, 7.0f) << EaseName(e);
    }
    float v = 0.0f;
    Tweens::Float(0.0f, 1.0f, 1.0f, [&](float x) { v = x; });  // no SetEase
    Seconds(0.5f);
    EXPECT_NEAR(v, 0.75f, 1e-3f);
    int shown = 0;
    Tweens::Int(0, 3, 1.0f, [&](int x) { shown = x; }).SetEase(Ease::Linear);
    Seconds(0.5f);
    EXPECT_EQ(shown, 2);  // 1.5 rounds half to even
}

}  // namespace
