// Tweens: kill and complete, kill by target, delays, clocks, dead targets, loops, rotations,
// shakes, and handles that outlive their tweens.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/mathf.h"
#include "tween_fixture.h"

using namespace engine;
using namespace tweentest;

namespace {

// One tween kind, started 0 -> 10 over 1 s with a linear ease, and how to read its value.
struct Kind {
    const char* name;
    std::function<Tween(Transform*, float*)> make;
    std::function<float(Transform*, float)> read;
};

std::vector<Kind> Kinds() {
    return {
        {"move", [](Transform* t, float*) { return Tweens::Move(t, {10, 0, 0}, 1.0f); },
         [](Transform* t, float) { return t->Position().x; }},
        {"local move", [](Transform* t, float*) { return Tweens::LocalMove(t, {10, 0, 0}, 1.0f); },
         [](Transform* t, float) { return t->LocalPosition().x; }},
        {"scale", [](Transform* t, float*) {
             t->SetLocalScale(glm::vec3(0.0f));
             return Tweens::Scale(t, 10.0f, 1.0f);
         },
         [](Transform* t, float) { return t->LocalScale().x; }},
        {"rotate", [](Transform* t, float*) { return Tweens::Rotate(t, {0, 10, 0}, 1.0f); },
         [](Transform* t, float) { return t->EulerAngles().y; }},
        {"float", [](Transform*, float* out) {
             return Tweens::Float(0.0f, 10.0f, 1.0f, [out](float v) { *out = v; });
         },
         [](Transform*, float v) { return v; }},
        {"int", [](Transform*, float* out) {
             return Tweens::Int(0, 10, 1.0f, [out](int v) { *out = static_cast<float>(v); });
         },
         [](Transform*, float v) { return v; }},
    };
}

class TweenKillTest : public TweenTest {};

TEST_F(TweenKillTest, KillLeavesTheValueAndKillWithCompleteJumpsToTheEndOnce) {
    for (const Kind& k : Kinds()) {
        for (bool complete : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (complete ? " kill(complete)" : " kill"));
            Transform* t = MakeTransform();
            float value = 0.0f;
            int completions = 0;
            Tween tw = k.make(t, &value);
            tw.SetEase(Ease::Linear).OnComplete([&] { ++completions; });
            Seconds(0.5f);
            const float mid = k.read(t, value);
            EXPECT_NEAR(mid, 5.0f, 0.51f);

            tw.Kill(complete);
            EXPECT_FALSE(tw.IsActive());
            EXPECT_EQ(completions, complete ? 1 : 0);
            EXPECT_NEAR(k.read(t, value), complete ? 10.0f : mid, 1e-4f);

            tw.Kill(true);  // a dead tween stays dead: no second completion
            Seconds(1.0f);
            EXPECT_EQ(completions, complete ? 1 : 0);
            EXPECT_NEAR(k.read(t, value), complete ? 10.0f : mid, 1e-4f);
            Destroy(t->Owner());
            Frames(1);
        }
    }
}

TEST_F(TweenKillTest, CompletingOnTimeSetsTheExactEndAndCallsOnce) {
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        Transform* t = MakeTransform();
        float value = 0.0f;
        int completions = 0;
        Tween tw = k.make(t, &value).OnComplete([&] { ++completions; });
        Frames(59);
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(tw.IsActive());
        Frames(1);  // the 60th frame of 1/60 s ends a 1 s tween
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(tw.IsActive());
        EXPECT_NEAR(k.read(t, value), 10.0f, 1e-4f);
        Frames(10);
        EXPECT_EQ(completions, 1);
        Destroy(t->Owner());
        Frames(1);
    }
}

struct Tagged : Behaviour {};

TEST_F(TweenKillTest, KillByTargetReachesOnlyThatTargetsTweens) {
    Transform* a = MakeTransform("A");
    Transform* b = MakeTransform("B");
    auto* owner = a->Owner()->AddComponent<Tagged>();
    int aDone = 0, bDone = 0;
    float v = 0.0f;
    Tweens::Scale(a, 2.0f, 1.0f).OnComplete([&] { ++aDone; });
    Tweens::Move(a, {1, 2, 3}, 1.0f).OnComplete([&] { ++aDone; });
    Tweens::Float(0, 1, 1.0f, [&](float x) { v = x; }, owner).OnComplete([&] { ++aDone; });
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::LocalMove(a, {0, 5, 0}, 0.5f)).OnComplete([&] { ++aDone; });
    Tween other = Tweens::Scale(b, 3.0f, 1.0f).OnComplete([&] { ++bDone; });
    Frames(6);

    EXPECT_EQ(Tweens::CountFor(a), 3);  // scale, move, and the sequence that took a's target
    EXPECT_EQ(Tweens::CountFor(owner), 1);
    EXPECT_EQ(Tweens::CountFor(a->Owner()), 3);  // an object reaches its transform's tweens

    // Completing: every one of a's transform tweens ends at its end value, each OnComplete once.
    EXPECT_EQ(Tweens::Kill(a->Owner(), true), 3);
    EXPECT_EQ(aDone, 3);
    EXPECT_NEAR(a->LocalScale().x, 2.0f, 1e-6f);
    EXPECT_NEAR(a->LocalPosition().y, 5.0f, 1e-6f);  // the sequence played to its end
    EXPECT_EQ(Tweens::CountFor(a), 0);

    // Without completing: the value tween stops where it is.
    const float before = v;
    EXPECT_EQ(Tweens::Kill(owner), 1);
    Frames(10);
    EXPECT_EQ(v, before);
    EXPECT_EQ(aDone, 3);

    EXPECT_TRUE(other.IsActive());
    EXPECT_EQ(Tweens::Kill(a), 0);
    Frames(60);
    EXPECT_EQ(bDone, 1);
}

class TweenTimingTest : public TweenTest {};

TEST_F(TweenTimingTest, DelayWaitsAndTheStartValueIsReadWhenTheTweenStarts) {
    Transform* t = MakeTransform();
    int done = 0;
    Tween tw = Tweens::LocalMove(t, {10, 0, 0}, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear)
                   .OnComplete([&] { ++done; });
    Frames(15);
    EXPECT_EQ(t->LocalPosition().x, 0.0f);  // waiting: not touched
    t->SetLocalPosition({4, 0, 0});          // something else moves it during the delay
    Frames(15);                              // 0.5 s: starts now, from 4
    Frames(15);
    EXPECT_NEAR(t->LocalPosition().x, 7.0f, 0.3f);
    EXPECT_NEAR(tw.Elapsed(), 0.25f, 1e-3f);
    Frames(14);
    EXPECT_EQ(done, 0);
    Frames(1);  // 1.0 s
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->LocalPosition().x, 10.0f);
}

TEST_F(TweenTimingTest, TheFrameATweenIsMadeInDoesNotCount) {
    int fired = 0;
    struct Maker : Behaviour {
        int* fired;
        bool made = false;
        void OnUpdate() override {
            if (made) return;
            made = true;
            Tweens::Delay(0.5f, [f = fired] { ++*f; }, this);
        }
    };
    SceneObject::Create("M")->AddComponent<Maker>()->fired = &fired;
    Frames(1);  // OnStart, then OnUpdate makes the delay: this frame does not count
    Frames(29);
    EXPECT_EQ(fired, 0);
    Frames(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(TweenTimingTest, TimeScaleZeroFreezesScaledTweensButNotUnscaledOnes) {
    struct Case {
        const char* name;
        bool unscaled;
        bool delayed;
        bool expectDone;
    } cases[] = {
        {"scaled", false, false, false},
        {"scaled with delay", false, true, false},
        {"unscaled", true, false, true},
        {"unscaled with delay", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Time::SetScale(1.0f);
        Transform* t = MakeTransform();
        int done = 0;
        Tween tw = Tweens::Scale(t, 2.0f, 0.5f).SetUnscaled(c.unscaled).OnComplete([&] { ++done; });
        if (c.delayed) tw.SetDelay(0.25f);
        Time::SetScale(0.0f);
        Seconds(1.0f);
        EXPECT_EQ(done, c.expectDone ? 1 : 0);
        EXPECT_EQ(t->LocalScale().x, c.expectDone ? 2.0f : 1.0f);
        Time::SetScale(1.0f);
        Seconds(1.0f);
        EXPECT_EQ(done, 1);  // a frozen tween picks up where it stood
        Destroy(t->Owner());
        Frames(1);
    }
}

TEST_F(TweenTimingTest, SpeedBasedDurationFollowsTheDistance) {
    Transform* t = MakeTransform();
    t->SetPosition({0, 3, 0});
    int done = 0;
    Tween tw = Tweens::Move(t, {10, 3, 0}, 20.0f).SetSpeedBased().SetEase(Ease::Linear)
                   .OnComplete([&] { ++done; });
    Frames(1);
    EXPECT_NEAR(tw.Duration(), 0.5f, 1e-6f);
    Frames(28);
    EXPECT_EQ(done, 0);
    Frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->Position(), glm::vec3(10, 3, 0));
}

// NaN fails every comparison: a tween timed by it never reached its end and stayed live for ever.
TEST_F(TweenTimingTest, NonFiniteDurationsDelaysAndTimelineTimesAreZero) {
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* name;
        std::function<Tween(Transform*)> make;
    };
    const Case cases[] = {
        {"move over NaN", [&](Transform* t) { return Tweens::LocalMove(t, {1, 0, 0}, nan); }},
        {"move over inf", [&](Transform* t) { return Tweens::LocalMove(t, {1, 0, 0}, inf); }},
        {"delay of NaN", [&](Transform*) { return Tweens::Delay(nan, nullptr); }},
        {"delay of inf", [&](Transform*) { return Tweens::Delay(inf, nullptr); }},
        {"SetDelay(NaN)",
         [&](Transform* t) { return Tweens::LocalMove(t, {1, 0, 0}, 0.1f).SetDelay(nan); }},
        {"SetDelay(inf)",
         [&](Transform* t) { return Tweens::LocalMove(t, {1, 0, 0}, 0.1f).SetDelay(inf); }},
        {"interval of NaN",
         [&](Transform*) { return Tweens::NewSequence().AppendInterval(nan).AppendCallback([] {}); }},
        {"insert at NaN", [&](Transform* t) {
             return Tweens::NewSequence().Insert(nan, Tweens::LocalMove(t, {1, 0, 0}, 0.1f));
         }},
        {"callback at inf",
         [&](Transform*) { return Tweens::NewSequence().InsertCallback(inf, [] {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* t = MakeTransform();
        int done = 0;
        c.make(t).OnComplete([&] { ++done; });
        Frames(10);  // 0.17 s
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Tweens::ActiveCount(), 0);
        EXPECT_TRUE(t->LocalPosition() == glm::vec3(0.0f) || t->LocalPosition() == glm::vec3(1, 0, 0));
        Destroy(t->Owner());
    }
}

TEST_F(TweenTimingTest, PausedTweensHoldAndResume) {
    Transform* t = MakeTransform();
    Tween tw = Tweens::Scale(t, 3.0f, 1.0f);
    Frames(30);
    tw.Pause();
    const float held = t->LocalScale().x;
    Frames(60);
    EXPECT_EQ(t->LocalScale().x, held);
    EXPECT_FALSE(tw.IsPlaying());
    tw.Play();
    Frames(30);
    EXPECT_EQ(t->LocalScale().x, 3.0f);
}

class TweenTargetTest : public TweenTest {};

struct Counter : Behaviour {
    float value = 0.0f;
    int sets = 0;
};

TEST_F(TweenTargetTest, ATweenWhoseTargetIsDestroyedDiesQuietly) {
    struct Case {
        const char* name;
        bool immediate;  // DestroyImmediate instead of the deferred Destroy
    } cases[] = {{"deferred destroy", false}, {"immediate destroy", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* t = MakeTransform();
        auto* counter = t->Owner()->AddComponent<Counter>();
        int done = 0;
        Tween move = Tweens::Move(t, {5, 0, 0}, 1.0f).OnComplete([&] { ++done; });
        // The setter reaches into the behaviour: with it as target it is never called once the
        // behaviour is gone (a sanitizer build would catch a call into freed memory).
        Tween value = Tweens::Float(0, 1, 1.0f,
                                    [counter](float v) {
                                        counter->value = v;
                                        ++counter->sets;
                                    },
                                    counter)
                          .OnComplete([&] { ++done; });
        Frames(20);
        EXPECT_GT(counter->sets, 0);
        if (c.immediate) {
            engine_->DestroyImmediate(t->Owner());
        } else {
            Destroy(t->Owner());  // deleted at the end of this frame; the tween stops now
        }
        Frames(1);
        EXPECT_FALSE(move.IsActive());
        EXPECT_FALSE(value.IsActive());
        Seconds(1.5f);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(Tweens::ActiveCount(), 0);
        // Completing a dead tween does nothing either.
        move.Kill(true);
        EXPECT_EQ(done, 0);
    }
}

TEST_F(TweenTargetTest, AStaleHandleNeverReachesTheTweenThatReusedItsSlot) {
    Transform* t = MakeTransform();
    Tween first = Tweens::Scale(t, 2.0f, 0.1f);
    Seconds(0.2f);  // completed and released
    EXPECT_FALSE(first.IsActive());
    Tween second = Tweens::Scale(t, 5.0f, 1.0f);  // takes the freed slot
    first.Kill(true);
    first.SetEase(Ease::InBack).OnComplete([] { FAIL() << "stale handle reached a new tween"; });
    EXPECT_TRUE(second.IsActive());
    Seconds(1.1f);
    EXPECT_EQ(t->LocalScale().x, 5.0f);
    EXPECT_EQ(tweens_->SlotCount(), 1u);  // the slot was reused, the pool did not grow
}

TEST_F(TweenTargetTest, CallbacksMayMakeAndKillTweens) {
    Transform* t = MakeTransform();
    t->SetLocalScale(glm::vec3(0.0f));
    std::vector<std::string> log;
    // The pop of a button: up to 1.2, then back to 1 from the first tween's OnComplete.
    Tweens::Scale(t, 1.2f, 0.3f).OnComplete([&] {
        log.push_back("up");
        Tweens::Scale(t, 1.0f, 0.3f).OnComplete([&] { log.push_back("down"); });
    });
    // A tween that kills itself from its own OnUpdate, and one that completes everything.
    Tween self;
    int updates = 0;
    float v = 0.0f;
    self = Tweens::Float(0, 1, 1.0f, [&](float x) { v = x; }).OnUpdate([&] {
        if (++updates == 3) self.Kill();
    });
    Transform* u = MakeTransform("U");
    int uDone = 0;
    Tweens::Scale(u, 4.0f, 5.0f).OnComplete([&] { ++uDone; });
    Tweens::Delay(0.1f, [&] { Tweens::KillAll(true); });
    Seconds(0.1f);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(uDone, 1);
    EXPECT_EQ(u->LocalScale().x, 4.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"up"}));  // completed by KillAll; its follow-up is new
    EXPECT_NEAR(t->LocalScale().x, 1.2f, 1e-6f);
    Seconds(0.4f);
    EXPECT_EQ(log, (std::vector<std::string>{"up", "down"}));
    EXPECT_EQ(t->LocalScale().x, 1.0f);
}

TEST_F(TweenTargetTest, WithoutATweenSystemFactoriesGiveDeadHandles) {
    tweens_.reset();
    Transform* t = MakeTransform();
    Tween tw = Tweens::Move(t, {1, 1, 1}, 0.1f).OnComplete([] { FAIL(); });
    EXPECT_FALSE(tw.IsActive());
    Frames(10);
    EXPECT_EQ(t->Position(), glm::vec3(0.0f));
    EXPECT_FALSE(Tweens::Move(nullptr, {1, 1, 1}, 0.1f).IsActive());
    tweens_ = std::make_unique<TweenSystem>();
    EXPECT_FALSE(tw.IsActive());  // an old handle does not come back to life in a new system
}

class TweenLoopTest : public TweenTest {};

TEST_F(TweenLoopTest, RestartAndYoyoLoops) {
    struct Case {
        const char* name;
        LoopType type;
        float at0625;  // value 0.625 s into 0 -> 1 over 0.5 s, linear, two loops
        float final;
    } cases[] = {
        {"restart", LoopType::Restart, 0.25f, 1.0f},
        {"yoyo", LoopType::Yoyo, 0.75f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float v = -1.0f;
        int steps = 0, done = 0;
        Tweens::Float(0, 1, 0.5f, [&](float x) { v = x; })
            .SetEase(Ease::Linear)
            .SetLoops(2, c.type)
            .OnStepComplete([&] { ++steps; })
            .OnComplete([&] { ++done; });
        Frames(37);  // 0.6167 s
        EXPECT_NEAR(v, c.at0625, 0.02f);
        EXPECT_EQ(steps, 1);
        Frames(23);  // 1.0 s
        EXPECT_EQ(steps, 2);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(v, c.final);
    }
}

TEST_F(TweenLoopTest, AnEndlessLoopEndsOnlyByKillAndCompletesItsCurrentLoop) {
    Transform* t = MakeTransform();
    int done = 0;
    Tween tw = Tweens::LocalMove(t, {0, 0, 2}, 0.5f).SetLoops(-1, LoopType::Yoyo)
                   .OnComplete([&] { ++done; });
    Seconds(10.0f);
    EXPECT_TRUE(tw.IsActive());
    EXPECT_EQ(tw.CompletedLoops(), 20);  // one every 0.5 s
    Frames(10);                          // loop 20 plays forwards
    tw.Kill(true);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(t->LocalPosition().z, 2.0f);
}

// A loop far shorter than a frame: an update completes a bounded number of loops, the rest (and
// the end) follow on the next updates.
TEST_F(TweenLoopTest, LoopsFarShorterThanAFrameCompleteABoundedNumberPerUpdate) {
    struct Case {
        const char* name;
        bool sequence;
        int loops;
    } cases[] = {
        {"endless tween", false, -1},
        {"endless sequence", true, -1},
        {"1000 loops of a tween", false, 1000},
        {"1000 loops of a sequence", true, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float v = 0.0f;
        int steps = 0, done = 0;
        Tween tw = c.sequence ? Tweens::NewSequence().AppendInterval(2e-6f).SetLoops(c.loops)
                              : Tweens::Float(0, 1, 1e-7f, [&](float x) { v = x; }).SetLoops(c.loops);
        tw.OnStepComplete([&] { ++steps; }).OnComplete([&] { ++done; });
        Frames(2);
        EXPECT_GT(steps, 0);
        EXPECT_LE(steps, 200);  // at most 100 loops an update
        EXPECT_TRUE(tw.IsActive());
        if (c.loops > 0) {
            Frames(20);
            EXPECT_EQ(steps, c.loops);
            EXPECT_EQ(done, 1);
            EXPECT_FALSE(tw.IsActive());
            if (!c.sequence) {
                EXPECT_EQ(v, 1.0f);
            }
        } else {
            tw.Kill(true);
            EXPECT_EQ(done, 1);
        }
    }
}

class TweenRotateTest : public TweenTest {};

TEST_F(TweenRotateTest, RotateModesTakeTheExpectedWay) {
    struct Case {
        const char* name;
        float from, to;
        RotateMode mode;
        float atHalf;  // the angle half-way, in [0, 360)
    } cases[] = {
        {"pointer swing +55 to -55", 55, -55, RotateMode::Fast, 0},
        {"350 to 10 crosses 0", 350, 10, RotateMode::Fast, 0},
        {"10 to 350 crosses 0", 10, 350, RotateMode::Fast, 0},
        {"0 to 360 stays", 0, 360, RotateMode::Fast, 0},
        {"0 to 360 beyond spins", 0, 360, RotateMode::FastBeyond360, 180},
        {"0 to 170 plain", 0, 170, RotateMode::Fast, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* t = MakeTransform();
        t->SetEulerAngles({0, 0, c.from});
        Tweens::Rotate(t, {0, 0, c.to}, 1.0f, c.mode).SetEase(Ease::Linear);
        Seconds(0.5f);
        EXPECT_NEAR(std::fabs(DeltaAngle(t->EulerAngles().z, c.atHalf)), 0.0f, 0.2f)
            << t->EulerAngles().z;
        Seconds(0.5f);
        EXPECT_NEAR(std::fabs(DeltaAngle(t->EulerAngles().z, c.to)), 0.0f, 1e-3f);
        Destroy(t->Owner());
        Frames(1);
    }
}

// A shake's offset is on only while a frame is drawn: these tests look at the watched transform
// as the frame draws it (a draw hook made after the tween system's runs after it), and at it
// between frames, where every mover finds it unshaken.
class TweenShakeTest : public TweenTest {
protected:
    void SetUp() override {
        TweenTest::SetUp();
        drawHook_ = engine_->AddHook(Phase::Draw, [this] {
            if (!watched_) return;
            drawnLocal_ = watched_->LocalPosition();
            drawnWorld_ = watched_->Position();
            drawnRotation_ = watched_->Rotation();
        });
    }
    void TearDown() override {
        engine_->RemoveHook(drawHook_);
        TweenTest::TearDown();
    }
    std::vector<glm::vec3> Record(uint64_t seed, bool fadeOut, bool snapping, float strength) {
        Random::Seed(seed);
        Transform* t = MakeTransform();
        watched_ = t;
        t->SetLocalPosition({1, 2, 3});
        Tweens::ShakePosition(t, 1.0f, strength, 10, 90.0f, snapping, fadeOut);
        std::vector<glm::vec3> path;
        for (int i = 0; i < 60; ++i) {
            Frames(1);
            EXPECT_EQ(t->LocalPosition(), glm::vec3(1, 2, 3)) << "between frames, frame " << i;
            path.push_back(drawnLocal_ - glm::vec3(1, 2, 3));
        }
        watched_ = nullptr;
        Destroy(t->Owner());
        Frames(1);
        return path;
    }
    Transform* watched_ = nullptr;
    glm::vec3 drawnLocal_{0.0f}, drawnWorld_{0.0f};
    glm::quat drawnRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    int drawHook_ = 0;
};

TEST_F(TweenShakeTest, ShakeStaysWithinItsStrengthFadesAndEndsWhereItStarted) {
    const auto path = Record(42, true, false, 0.5f);
    float early = 0.0f, late = 0.0f;
    for (size_t i = 0; i < path.size(); ++i) {
        const float len = glm::length(path[i]);
        EXPECT_LE(len, 0.5f + 1e-4f) << "frame " << i;
        if (i < 20) early = std::max(early, len);
        if (i >= 45) late = std::max(late, len);
    }
    EXPECT_GT(early, 0.2f);           // it does shake
    EXPECT_LT(late, early * 0.5f);    // and fades out
    EXPECT_NEAR(glm::length(path.back()), 0.0f, 1e-5f);

    EXPECT_EQ(Record(42, true, false, 0.5f), path);  // same seed, same shake
    EXPECT_NE(Record(43, true, false, 0.5f), path);
}

TEST_F(TweenShakeTest, SnappingGivesWholeOffsetsAndTheShakeAddsToOtherMovement) {
    for (const glm::vec3& p : Record(5, false, true, 3.0f)) {
        EXPECT_EQ(p, glm::round(p));
    }
    // A camera that something else moves from where it is while it shakes keeps that movement,
    // whether it moves in an update or a late update: it always moves the unshaken place.
    struct Dolly : Behaviour {
        bool late = false;
        void OnUpdate() override {
            if (!late) GetTransform()->Translate({0, 0, 0.01f});
        }
        void OnLateUpdate() override {
            if (late) GetTransform()->Translate({0, 0, 0.01f});
        }
    };
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late update" : "update");
        Transform* cam = MakeTransform("Camera");
        watched_ = cam;
        Tweens::ShakePosition(cam, 0.3f, 0.05f, 30, 90.0f, false, true);
        Frames(1);
        cam->Owner()->AddComponent<Dolly>()->late = late;
        float shook = 0.0f;
        for (int i = 0; i < 25; ++i) {  // the shake ends on frame 18; the dolly moves on all 25
            Frames(1);
            EXPECT_NEAR(cam->LocalPosition().z, 0.01f * static_cast<float>(i + 1), 1e-5f);
            shook = std::max(shook, glm::length(drawnLocal_ - cam->LocalPosition()));
        }
        EXPECT_GT(shook, 0.01f) << "it is drawn shaken";
        EXPECT_NEAR(glm::length(cam->LocalPosition() - glm::vec3(0, 0, 0.25f)), 0.0f, 1e-5f);
        EXPECT_EQ(drawnLocal_, cam->LocalPosition());
        watched_ = nullptr;
        Destroy(cam->Owner());
        Frames(1);
    }

    Transform* r = MakeTransform("R");
    watched_ = r;
    r->SetEulerAngles({0, 30, 0});
    Tweens::ShakeRotation(r, 0.5f, 20.0f);
    Seconds(0.25f);
    EXPECT_GT(QuatAngle(drawnRotation_, QuatFromEuler({0, 30, 0})), 0.1f);
    Seconds(0.3f);
    EXPECT_NEAR(QuatAngle(drawnRotation_, QuatFromEuler({0, 30, 0})), 0.0f, 0.05f);
    watched_ = nullptr;
}

// Whatever else places the object while it shakes, by a tween or by setting it each frame from
// a call, has the last word once the shake is over: no offset is left behind.
TEST_F(TweenShakeTest, ShakeEndsExactlyWhereAnotherMoverPutTheObject) {
    struct Setter : Behaviour {
        bool late = false;
        int n = 0;
        glm::vec3 at{0.0f};  // where it put the object last
        void Place() {
            at = {0.1f * static_cast<float>(++n), 1.0f, -0.5f};
            GetTransform()->SetLocalPosition(at);
        }
        void OnUpdate() override {
            if (!late) Place();
        }
        void OnLateUpdate() override {
            if (late) Place();
        }
    };
    enum class Mover { Move, LocalMove, SetInUpdate, SetInLateUpdate };
    struct Case {
        const char* name;
        Mover mover;
        bool shakeFirst;
    } cases[] = {
        {"Move made after the shake", Mover::Move, true},
        {"Move made before the shake", Mover::Move, false},
        {"LocalMove made after the shake", Mover::LocalMove, true},
        {"LocalMove made before the shake", Mover::LocalMove, false},
        {"SetLocalPosition in OnUpdate", Mover::SetInUpdate, true},
        {"SetLocalPosition in OnLateUpdate", Mover::SetInLateUpdate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Random::Seed(3);
        Transform* parent = MakeTransform("P");
        parent->SetPosition({2, 0, 0});
        Transform* t = MakeTransform("T");
        t->SetParent(parent, false);
        Setter* setter = nullptr;
        const auto shake = [&] { Tweens::ShakePosition(t, 0.5f, 0.3f, 20, 90.0f, false, false); };
        if (c.shakeFirst) shake();
        switch (c.mover) {
            case Mover::Move: Tweens::Move(t, {5, 1, 0}, 0.25f); break;  // ends before the shake
            case Mover::LocalMove: Tweens::LocalMove(t, {-1, 0, 4}, 0.25f); break;
            case Mover::SetInUpdate:
            case Mover::SetInLateUpdate:
                setter = t->Owner()->AddComponent<Setter>();
                setter->late = c.mover == Mover::SetInLateUpdate;
                break;
        }
        if (!c.shakeFirst) shake();
        watched_ = t;
        float moved = 0.0f;  // furthest the shake took it from the mover's own path when drawn
        for (int i = 0; i < 40; ++i) {
            Frames(1);
            if (setter) moved = std::max(moved, glm::length(drawnLocal_ - setter->at));
        }
        watched_ = nullptr;
        if (setter) {
            EXPECT_GT(moved, 0.05f) << "it shakes";
        }
        switch (c.mover) {
            case Mover::Move: EXPECT_EQ(t->Position(), glm::vec3(5, 1, 0)); break;
            case Mover::LocalMove: EXPECT_EQ(t->LocalPosition(), glm::vec3(-1, 0, 4)); break;
            default: EXPECT_EQ(t->LocalPosition(), setter->at); break;
        }
        Destroy(parent->Owner());
        Frames(1);
    }

    // The same for the rotation, with a Rotate tween made before or after the shake.
    for (const bool shakeFirst : {true, false}) {
        Transform* r = MakeTransform("R");
        glm::quat put{1.0f, 0.0f, 0.0f, 0.0f};  // as the Rotate left it on its last update
        if (shakeFirst) Tweens::ShakeRotation(r, 0.5f, 40.0f);
        Tweens::Rotate(r, {0, 90, 0}, 0.25f).OnUpdate([&] { put = r->LocalRotation(); });
        if (!shakeFirst) Tweens::ShakeRotation(r, 0.5f, 40.0f);
        Frames(40);
        EXPECT_EQ(r->LocalRotation(), put) << shakeFirst;
        EXPECT_LT(QuatAngle(put, QuatFromEuler({0, 90, 0})), 1e-3f);
        Destroy(r->Owner());
        Frames(1);
    }
}

// A follow camera eases toward its target in OnLateUpdate from wherever it is: it follows the
// same path as a camera never shaken, and the frames it draws show the shake.
TEST_F(TweenShakeTest, FollowCameraShakesAndSettles) {
    struct Follow : Behaviour {
        glm::vec3 velocity{0.0f};
        void OnLateUpdate() override {
            const glm::vec3 goal(0.0f, 5.0f, 0.02f * static_cast<float>(Time::FrameCount()));
            glm::vec3 p = GetTransform()->Position();
            for (int a = 0; a < 3; ++a) {
                p[a] = SmoothDamp(p[a], goal[a], velocity[a], 0.1f, Time::Delta());
            }
            GetTransform()->SetPosition(p);
        }
    };
    Transform* cam = MakeTransform("Camera");
    Transform* twin = MakeTransform("Twin");
    cam->Owner()->AddComponent<Follow>();
    twin->Owner()->AddComponent<Follow>();
    Frames(30);
    ASSERT_EQ(cam->Position(), twin->Position());
    watched_ = cam;
    Tweens::ShakePosition(cam, 0.25f, 0.2f, 20, 90.0f, false, true);
    float apart = 0.0f;
    for (int i = 0; i < 15; ++i) {
        Frames(1);
        // The camera follows as if never shaken; the frame is drawn shaken.
        EXPECT_EQ(cam->Position(), twin->Position());
        apart = std::max(apart, glm::length(drawnWorld_ - twin->Position()));
    }
    EXPECT_GT(apart, 0.02f) << "the shake shows";
    Frames(90);
    EXPECT_EQ(drawnWorld_, twin->Position()) << "and is over";
    watched_ = nullptr;
}

}  // namespace
