// Delayed calls hosted on the scene, and the frame-stepped timers.
#include <gtest/gtest.h>

#include <memory>

#include "common/common_tools.h"
#include "common/delay_processor.h"
#include "common/my_timer.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"

using namespace game;

TEST(DelayProcessorTest, SharesOneHostAndDiesWithTheScene) {
    engine::Engine e;
    engine::SceneManager::RegisterBuilder("D", [](engine::Scene&) {});
    engine::SceneManager::LoadScene("D");
    e.Frame(1.0f / 60);
    // The two actions add 1 and 100, so the total shows which of them ran.
    int fired = 0;
    DelayProcessor::DelayProcess(0.5f, [&] { ++fired; });
    DelayProcessor::DelayProcess(0.5f, nullptr);  // an empty action waits and does nothing
    DelayProcessor::DelayProcess(2.0f, [&] { fired += 100; });
    // The scene starts empty, so a single root means that all three calls share one host object.
    EXPECT_EQ(engine::SceneManager::ActiveScene()->Roots().size(), 1u);
    // 31 frames are about 0.52 s, just past the first delay and well short of the 2 s one.
    for (int i = 0; i < 31; ++i) e.Frame(1.0f / 60);
    EXPECT_EQ(fired, 1);
    engine::SceneManager::ReloadActiveScene();
    // Another 2 s brings the total to about 2.5 s, past the time at which the second call was due.
    for (int i = 0; i < 120; ++i) e.Frame(1.0f / 60);
    EXPECT_EQ(fired, 1) << "a call pending when its scene unloads never runs";
    EXPECT_EQ(CommonTools::FindSceneRoot("_DelayProcessor"), nullptr);
}

TEST(TimersTest, CountUpPingPongAndPressTimers) {
    MyTimer t(1.0f);
    t.OnUpdate(-0.5f);
    EXPECT_EQ(t.timer, 0.0f) << "a negative step from 0 stays at 0";
    t.OnUpdate(0.4f);
    EXPECT_NEAR(t.GetRatioRemaining(), 0.6f, 1e-6);
    // 0.4 + 5.0 passes the 1 s length, so the timer is held at 1.0 rather than left at 5.4.
    t.OnUpdate(5.0f);
    EXPECT_TRUE(t.IsFinish);
    EXPECT_EQ(t.timer, 1.0f);

    PingPongTimer pp(2.0f);
    for (int i = 0; i < 30; ++i) pp.OnUpdate(0.1f);
    EXPECT_FALSE(pp.isMoveToEnd);
    EXPECT_NEAR(pp.timer(), 1.0f, 1e-4) << "after 3 s of a 2 s timer: 1 s, running backwards";

    LongPressTimer lp(0.3f);
    bool downSeen = false;
    // Three steps make about 0.3 s, and the fourth leaves room for rounding. The press edge is
    // gathered over all the steps, since it may have passed by the last one.
    for (int i = 0; i < 4; ++i) {
        lp.OnUpdate(0.1f, true);
        downSeen = downSeen || lp.IsPressDown();
    }
    EXPECT_TRUE(lp.IsFinish);
    EXPECT_TRUE(downSeen) << "the press edge fires on the frame the hold completes";
    lp.OnUpdate(0.1f, false);
    EXPECT_FALSE(lp.IsFinish);

    ManyClickTimer mc(0.5f, 3);
    mc.OnUpdate(0.1f, true);
    mc.OnUpdate(0.1f, false);
    // This press and the next come with no release between them and both count, so each update
    // with true is one click. The third arrives at 0.4 s, inside the 0.5 s window.
    mc.OnUpdate(0.1f, true);
    EXPECT_FALSE(mc.IsFinish);
    mc.OnUpdate(0.1f, true);
    EXPECT_TRUE(mc.IsFinish);
    mc.ReStart();
    mc.OnUpdate(0.1f, true);
    for (int i = 0; i < 6; ++i) mc.OnUpdate(0.1f, false);
    EXPECT_TRUE(mc.IsFinish) << "the window running out finishes the timer";
    // Only one press followed ReStart, so the 3 here is not a tally of the presses made since
    // then.
    EXPECT_EQ(mc.clickCount, 3);
}
