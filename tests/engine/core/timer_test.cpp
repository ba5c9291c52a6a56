// Timers: completion, loops, game and real time, pause, cancel, owners.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/timer.h"
#include "engine/core/timer_manager.h"

using namespace engine;

namespace {

// Each test gets its own engine and timer manager. Timers are registered through the static
// Timer::Register, which is never handed the manager, so timers_ must be alive for a registration
// to run. The last two tests drop it on purpose.
class TimerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        engine_ = std::make_unique<Engine>();
        timers_ = std::make_unique<TimerManager>();
    }
    void TearDown() override {
        // The manager goes first, in the reverse of the order in SetUp. Tests that have already
        // reset timers_ can still pass through here, since resetting an empty unique_ptr does
        // nothing.
        timers_.reset();
        engine_.reset();
        // The time scale is static state that outlives the engine, so a test that changed it must
        // not pass it on to the next.
        Time::SetScale(1.0f);
        log::SetQuiet(false);
    }
    // At the default dt, 60 frames make one second of real time, and one second of game time while
    // the scale is 1. The frame counts in the tests rest on this.
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine_->Frame(dt);
    }
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<TimerManager> timers_;
};

struct Owner : Behaviour {};

// A day of headless frames still lands on the frame grid: an input script's touch at a time on
// it is taken in its own frame, not the next.
TEST(ClockTest, ALongRunOfEqualFramesKeepsToTheFrameGrid) {
    // This test has no fixture, so it clears the static clock itself, before and after.
    Time::Reset();
    constexpr double kFrame = 1.0 / 60.0;
    constexpr int kFrames = 6000000;  // 100000 s
    for (int i = 0; i < kFrames; ++i) Time::BeginFrame(kFrame);
    // The comparison is exact on purpose. 1/60 has no exact double, so adding it up six million
    // times would gather rounding error, while the product kFrames * kFrame is rounded only once
    // more.
    EXPECT_EQ(Time::RealSinceStart(), kFrames * kFrame);
    EXPECT_EQ(Time::SinceStart(), kFrames * kFrame);
    // Other frame times go on from there.
    Time::SetScale(0.5f);
    // Four frames of 0.02 add 0.08 s of real time, but only 0.04 s of game time at scale 0.5.
    for (int i = 0; i < 4; ++i) Time::BeginFrame(0.02);
    EXPECT_NEAR(Time::RealSinceStart(), kFrames * kFrame + 0.08, 1e-9);
    EXPECT_NEAR(Time::SinceStart(), kFrames * kFrame + 0.04, 1e-9);
    Time::SetScale(1.0f);
    Time::Reset();
}

TEST_F(TimerManagerTest, CompletesOnceOnTheFrameItsDurationIsReached) {
    struct Case {
        const char* name;
        float duration;
        // Half a second is 30 frames, so 29 leave it running and the 30th completes it. A zero
        // duration still waits for one frame: nothing completes inside Register itself.
        int framesBefore;  // counted frames that leave it running
    } cases[] = {{"half a second", 0.5f, 29}, {"one frame", 1.0f / 60.0f, 0}, {"zero", 0.0f, 0},
                 {"negative is zero", -3.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int done = 0;
        std::vector<float> seen;
        Timer t = Timer::Register(c.duration, [&] { ++done; }, [&](float e) { seen.push_back(e); });
        Frames(c.framesBefore);
        EXPECT_EQ(done, 0);
        EXPECT_FALSE(t.IsDone());
        Frames(1);
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(t.IsDone());
        EXPECT_TRUE(t.IsCompleted());
        EXPECT_FALSE(t.IsCancelled());
        EXPECT_EQ(t.Remaining(), 0.0f);
        EXPECT_EQ(t.RatioComplete(), 1.0f);
        Frames(30);
        EXPECT_EQ(done, 1);
        ASSERT_EQ(seen.size(), static_cast<size_t>(c.framesBefore + 1));  // every counted frame
        EXPECT_EQ(seen.back(), t.Duration());  // the last update reads the full duration
        for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    }
}

TEST_F(TimerManagerTest, TheFrameATimerIsRegisteredInDoesNotCount) {
    struct Starter : Behaviour {
        int* done;
        bool started = false;
        void OnUpdate() override {
            if (started) return;
            started = true;
            // The callback copies the pointer, so it does not reach back into the behaviour to
            // find the counter.
            Timer::Register(0.25f, [d = done] { ++*d; }, nullptr, false, false, this);
        }
    };
    int done = 0;
    SceneObject::Create("S")->AddComponent<Starter>()->done = &done;
    Frames(1);  // registers during OnUpdate of this frame
    // 0.25 s is 15 counted frames. The registering frame adds nothing, so these 14 leave the timer
    // one short and the 16th frame overall completes it.
    Frames(14);
    EXPECT_EQ(done, 0);
    Frames(1);
    EXPECT_EQ(done, 1);
}

TEST_F(TimerManagerTest, ALoopedTimerCompletesEveryRoundUntilCancelled) {
    int rounds = 0;
    std::vector<float> elapsed;
    Timer t = Timer::Register(0.25f, [&] { ++rounds; }, [&](float e) { elapsed.push_back(e); },
                              true);
    // One second holds four rounds of 15 frames.
    Frames(60);
    EXPECT_EQ(rounds, 4);
    EXPECT_FALSE(t.IsDone());
    EXPECT_TRUE(t.IsLooped());
    EXPECT_LT(t.Elapsed(), 0.02f);  // a new round has just begun
    // Index 14 is the 15th update, at the end of the first round; index 16 is the second update of
    // the next round, about 0.033 s in.
    EXPECT_LT(elapsed[16], elapsed[14]);  // the elapsed time starts over each round
    Frames(5);
    t.Cancel();
    Frames(60);
    EXPECT_EQ(rounds, 4);
    EXPECT_TRUE(t.IsDone());
    EXPECT_TRUE(t.IsCancelled());
    EXPECT_FALSE(t.IsCompleted());
    EXPECT_EQ(timers_->Count(), 0u);

    // A round shorter than a frame completes once a frame, never in a burst.
    int quick = 0;
    Timer::Register(0.001f, [&] { ++quick; }, nullptr, true);
    // A frame is over 16 times as long as this round, yet ten frames must give just ten
    // completions.
    Frames(10);
    EXPECT_EQ(quick, 10);
}

TEST_F(TimerManagerTest, GameTimeStopsAtTimeScaleZeroAndRealTimeDoesNot) {
    struct Case {
        const char* name;
        bool realTime;
        float scale;
        int expectedDoneAfterOneSecond;
    } cases[] = {
        {"game time, scale 0", false, 0.0f, 0},
        {"real time, scale 0", true, 0.0f, 1},
        {"game time, scale 0.5", false, 0.5f, 0},
        {"real time, scale 0.5", true, 0.5f, 1},
        {"game time, scale 2", false, 2.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Time::SetScale(c.scale);
        int done = 0;
        Timer t = Timer::Register(0.75f, [&] { ++done; }, nullptr, false, c.realTime);
        // One real second is 0, 0.5 or 2 s of game time at these scales, set against a duration of
        // 0.75 s.
        Frames(60);
        EXPECT_EQ(done, c.expectedDoneAfterOneSecond);
        EXPECT_EQ(t.UsesRealTime(), c.realTime);
        if (c.scale == 0.0f && !c.realTime) {
            EXPECT_EQ(t.Elapsed(), 0.0f);
        }
        // Timers that did not finish would otherwise run on into the next case, with a callback
        // that refers to this case's counter.
        t.Cancel();
        Time::SetScale(1.0f);
    }
}

TEST_F(TimerManagerTest, PausedTimersHoldTheirTimeAndGetNoCalls) {
    int done = 0, updates = 0;
    Timer t = Timer::Register(1.0f, [&] { ++done; }, [&](float) { ++updates; });
    Frames(30);
    t.Pause();
    const int updatesAtPause = updates;
    EXPECT_NEAR(t.Remaining(), 0.5f, 1e-4f);
    // Two seconds, well past the half second left, so a pause that leaked time would complete the
    // timer.
    Frames(120);
    EXPECT_TRUE(t.IsPaused());
    EXPECT_EQ(updates, updatesAtPause);
    EXPECT_NEAR(t.Remaining(), 0.5f, 1e-4f);
    EXPECT_NEAR(t.RatioRemaining(), 0.5f, 1e-4f);
    t.Resume();
    // The 30 frames left at the pause are all still owed: 29 are not enough, one more is.
    Frames(29);
    EXPECT_EQ(done, 0);
    Frames(1);
    EXPECT_EQ(done, 1);

    timers_->PauseAll();
    Timer u = Timer::Register(0.1f, [&] { ++done; });
    Frames(20);
    EXPECT_EQ(done, 2);  // registered after PauseAll: not paused
}

TEST_F(TimerManagerTest, AnOwnersDestructionDropsItsTimersWithoutCalls) {
    struct Case {
        const char* name;
        bool destroyInsideFrame;  // Destroy() from a behaviour's per-frame call, before timers
    } cases[] = {{"destroyed between frames", false}, {"destroyed earlier in the frame", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Killer : Behaviour {
            SceneObject* victim = nullptr;
            bool armed = false;
            void OnUpdate() override {
                if (armed && victim) {
                    Destroy(victim);
                    victim = nullptr;
                }
            }
        };
        SceneObject* o = SceneObject::Create("Owner");
        auto* owner = o->AddComponent<Owner>();
        auto* killer = SceneObject::Create("Killer")->AddComponent<Killer>();
        int calls = 0;
        Timer mine = Timer::Register(0.5f, [&] { ++calls; }, [&](float) { ++calls; }, false, false,
                                     owner);
        // The control: it is due on the same frame as the owned timer, which proves that frame was
        // counted.
        Timer free = Timer::Register(0.5f, [] {});
        Frames(29);  // the completion is due on the next counted frame
        // Drops the updates of the first 29 frames, so whatever is counted from here on came after
        // the destruction.
        calls = 0;
        if (c.destroyInsideFrame) {
            killer->victim = o;
            killer->armed = true;
        } else {
            Destroy(o);
        }
        Frames(1);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(mine.IsDone());
        EXPECT_TRUE(mine.IsOwnerDestroyed());
        EXPECT_FALSE(mine.IsCompleted());
        EXPECT_TRUE(free.IsCompleted());  // a timer without an owner is unaffected
        Frames(60);
        EXPECT_EQ(calls, 0);
        Destroy(killer->Owner());
        // Gives the killer's destruction a frame to be carried out before the next case.
        Frames(1);
    }
}

TEST_F(TimerManagerTest, AnInactiveOwnerKeepsItsTimersRunning) {
    SceneObject* o = SceneObject::Create("Owner");
    auto* owner = o->AddComponent<Owner>();
    int done = 0;
    Timer::Register(0.25f, [&] { ++done; }, nullptr, false, false, owner);
    o->SetActive(false);
    Frames(15);
    EXPECT_EQ(done, 1);
    timers_->CancelAll(owner);  // nothing left to cancel: harmless
    Timer t = Timer::Register(0.25f, [&] { ++done; }, nullptr, false, false, owner);
    timers_->CancelAll(owner);
    // No frame has run since CancelAll, so the cancel must show on the handle at once.
    EXPECT_TRUE(t.IsCancelled());
}

TEST_F(TimerManagerTest, CallbacksMayCancelAndRegisterTimers) {
    std::vector<std::string> log;
    Timer self;
    // The update callback cancels through self by reference, so the handle is declared first and
    // filled by this assignment before a frame can run the callback.
    self = Timer::Register(1.0f, [&] { log.push_back("never"); }, [&](float e) {
        if (e > 0.1f) self.Cancel();  // cancelling itself from its own update
    });
    Timer chained = Timer::Register(0.1f, [&] {
        log.push_back("first");
        Timer::Register(0.1f, [&] { log.push_back("second"); });  // counted from next frame
    });
    Frames(6);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    // The second timer was registered during frame 6, so its six frames are 7 to 12.
    Frames(6);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    // Runs past the one second at which the first timer would have logged "never".
    Frames(60);
    EXPECT_TRUE(self.IsCancelled());
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(timers_->Count(), 0u);
}

TEST_F(TimerManagerTest, WithoutAManagerRegisteringGivesACancelledTimer) {
    timers_.reset();
    int done = 0;
    Timer t = Timer::Register(0.1f, [&] { ++done; });
    Frames(30);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(t.IsDone());
    EXPECT_TRUE(t.IsCancelled());
    EXPECT_TRUE(Timer().IsDone());  // an empty handle reads as done
}

TEST_F(TimerManagerTest, DestroyingTheManagerCancelsItsTimers) {
    int done = 0;
    Timer t = Timer::Register(0.1f, [&] { ++done; });
    timers_.reset();
    // The handle stays readable after its manager is gone, and reports the cancel.
    EXPECT_TRUE(t.IsCancelled());
    Frames(30);
    EXPECT_EQ(done, 0);
}

}  // namespace
