// Routines, delayed calls, time scale and the fixed step.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/core/scene_manager.h"
#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

class RoutineTest : public EngineTest {};

struct Host : Behaviour {
    int steps = 0;
    Routine Count(float seconds, bool unscaled, int times) {
        for (int i = 0; i < times; ++i) {
            if (unscaled) {
                co_await WaitUnscaled{seconds};
            } else {
                co_await WaitSeconds{seconds};
            }
            ++steps;
        }
    }
    Routine Inner() {
        co_await WaitFrames{2};
        steps += 10;
    }
    Routine Outer() {
        co_await Inner();
        steps += 100;
    }
    Routine Until(bool* flag) {
        co_await WaitUntil{[flag] { return *flag; }};
        steps = 1;
    }
};

TEST_F(RoutineTest, ScaledAndUnscaledWaitsUnderTimeScale) {
    struct Case {
        const char* name;
        float scale;
        bool unscaled;
        int expectedAfterOneSecond;
    } cases[] = {
        {"scaled at 1", 1.0f, false, 4},
        {"scaled at 0.5", 0.5f, false, 2},
        {"scaled at 0 never resumes", 0.0f, false, 0},
        {"unscaled ignores scale 0", 0.0f, true, 4},
    };
    for (const Case& c : cases) {
        Time::SetScale(c.scale);
        auto* h = SceneObject::Create("H")->AddComponent<Host>();
        h->StartRoutine(h->Count(0.25f, c.unscaled, 100));
        Frames(60);  // one second of real time
        EXPECT_EQ(h->steps, c.expectedAfterOneSecond) << c.name;
        Destroy(h->Owner());
        Frames(1);
    }
}

// Delays are floats (0.15f is a hair over 0.15 s) and the clock a double: a delay of a whole
// number of frames falls due in its frame, not one frame late.
TEST_F(RoutineTest, DelaysOfWholeFramesFallDueInTheirFrame) {
    struct Waiter : Behaviour {
        int resumedAt = -1;
        Routine Wait(float seconds, int* frame) {
            co_await WaitSeconds{seconds};
            resumedAt = *frame;
        }
    };
    const std::pair<float, int> cases[] = {{0.05f, 3}, {0.1f, 6}, {0.15f, 9}, {1.3f, 78}};
    for (const auto& [delay, frames] : cases) {
        auto* h = SceneObject::Create("H")->AddComponent<Waiter>();
        int frame = 0;
        int invokedAt = -1;
        h->Invoke("call", delay, [&] { invokedAt = frame; });
        h->StartRoutine(h->Wait(delay, &frame));
        for (frame = 1; frame <= frames + 2; ++frame) engine_->Frame(1.0 / 60);  // as the game runs
        EXPECT_EQ(invokedAt, frames) << delay;
        EXPECT_EQ(h->resumedAt, frames) << delay;
        Destroy(h->Owner());
        Frames(1);
    }
}

TEST_F(RoutineTest, StopsOnDeactivationAndByHandleButNotOnBehaviourDisable) {
    auto* h = SceneObject::Create("H")->AddComponent<Host>();
    h->StartRoutine(h->Count(0.1f, false, 1000));
    Frames(12);
    const int before = h->steps;
    EXPECT_GT(before, 0);
    h->SetEnabled(false);  // disabling the behaviour alone keeps its routines
    Frames(12);
    EXPECT_GT(h->steps, before);
    h->SetEnabled(true);

    h->Owner()->SetActive(false);
    const int atStop = h->steps;
    h->Owner()->SetActive(true);  // reactivation does not bring the routine back
    Frames(30);
    EXPECT_EQ(h->steps, atStop);

    RoutineHandle r = h->StartRoutine(h->Count(0.1f, false, 1000));
    Frames(12);
    h->StopRoutine(r);
    const int stopped = h->steps;
    Frames(30);
    EXPECT_EQ(h->steps, stopped);
}

TEST_F(RoutineTest, NestedRoutineAndWaitUntilAndInactiveStart) {
    auto* h = SceneObject::Create("H")->AddComponent<Host>();
    h->StartRoutine(h->Outer());
    Frames(1);
    EXPECT_EQ(h->steps, 0);
    Frames(1);
    EXPECT_EQ(h->steps, 110) << "outer continues in the same frame the inner one ends";

    bool flag = false;
    auto* u = SceneObject::Create("U")->AddComponent<Host>();
    u->StartRoutine(u->Until(&flag));
    Frames(5);
    EXPECT_EQ(u->steps, 0);
    flag = true;
    Frames(1);
    EXPECT_EQ(u->steps, 1);

    u->Owner()->SetActive(false);
    EXPECT_FALSE(u->StartRoutine(u->Count(0.1f, false, 1))) << "refused on an inactive object";
}

TEST_F(RoutineTest, DelayedCallsRunWhileInactiveAndDieWithTheBehaviour) {
    auto* h = SceneObject::Create("H")->AddComponent<Host>();
    int fired = 0;
    h->Invoke("Recycle", 0.5f, [&] { ++fired; });
    h->Owner()->SetActive(false);
    EXPECT_TRUE(h->IsInvoking("Recycle"));
    Frames(29);
    EXPECT_EQ(fired, 0);
    Frames(2);
    EXPECT_EQ(fired, 1) << "fires on an inactive object";
    EXPECT_FALSE(h->IsInvoking("Recycle"));

    h->Invoke("A", 0.2f, [&] { fired += 10; });
    h->Invoke("B", 0.2f, [&] { fired += 100; });
    h->CancelInvoke("A");
    Frames(20);
    EXPECT_EQ(fired, 101);

    h->InvokeRepeating("Tick", 0.1f, 0.1f, [&] { ++fired; });
    Frames(31);  // about 0.52 s: ticks at 0.1 .. 0.5
    EXPECT_EQ(fired, 106);
    Destroy(h->Owner());
    Frames(60);
    EXPECT_EQ(fired, 106) << "dropped when the behaviour is destroyed";
}

// A routine's locals and a delayed call's captures may point at their behaviour: they must be
// gone before it is deleted, however it goes, and stopping a routine ends its locals at once.
struct Owned : Behaviour {
    static std::set<const Owned*>& Live() {
        static std::set<const Owned*> live;
        return live;
    }
    Owned() { Live().insert(this); }
    ~Owned() override { Live().erase(this); }
    int locals = 0;  // guards alive in this behaviour's routines
    int steps = 0;
    Routine Work();
    Routine StopsItself(bool all);
};

// Counts itself on its behaviour: a destructor that runs after the behaviour was deleted is
// caught (under ASan: a write to freed memory) instead of passing silently.
int g_lateLocals = 0;
struct LocalGuard {
    Owned* b;
    explicit LocalGuard(Owned* o) : b(o) { ++b->locals; }
    ~LocalGuard() {
        if (!Owned::Live().count(b)) {
            ++g_lateLocals;
            return;
        }
        --b->locals;
    }
};

Routine Guarded(Owned* b) {
    LocalGuard inner(b);
    co_await WaitSeconds{10};
}

Routine Owned::Work() {
    LocalGuard g(this);
    co_await Guarded(this);  // a nested frame with a local of its own
    ++steps;
}

RoutineHandle g_self;
Routine Owned::StopsItself(bool all) {
    LocalGuard g(this);
    co_await NextFrame{};
    if (all) {
        StopAllRoutines();
    } else {
        StopRoutine(g_self);
    }
    ++steps;  // a stop from inside goes on to the next wait: the frame it runs in stays
    EXPECT_EQ(locals, 1);
    co_await NextFrame{};
    steps += 100;
}

TEST_F(RoutineTest, RoutineLocalsAndDelayedCallCapturesGoBeforeTheirBehaviour) {
    enum class Way { StopOne, StopAll, Deactivate, DestroyObject, DestroyBehaviour, LoadScene,
                     Shutdown };
    struct Case {
        const char* name;
        Way way;
        bool disabled;  // the behaviour is disabled first: disabling keeps its routines
        bool endsAtOnce;
    } cases[] = {
        {"StopRoutine", Way::StopOne, false, true},
        {"StopAllRoutines", Way::StopAll, false, true},
        {"deactivating the object", Way::Deactivate, false, true},
        {"destroying the object", Way::DestroyObject, false, false},
        {"destroying the disabled behaviour's object", Way::DestroyObject, true, false},
        {"destroying the behaviour", Way::DestroyBehaviour, false, false},
        {"destroying the disabled behaviour", Way::DestroyBehaviour, true, false},
        {"loading a scene", Way::LoadScene, false, false},
        {"shutting down", Way::Shutdown, false, false},
        {"destroying the engine", Way::Shutdown, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!engine_) engine_ = std::make_unique<Engine>();
        SceneManager::RegisterBuilder("Empty", [](Scene&) {});
        g_lateLocals = 0;
        auto* b = SceneObject::Create("H")->AddComponent<Owned>();
        const RoutineHandle h = b->StartRoutine(b->Work());
        struct Capture {
            Owned* b;
            ~Capture() {
                if (!Owned::Live().count(b)) ++g_lateLocals;
            }
        };
        auto capture = std::make_shared<Capture>(Capture{b});
        b->Invoke("later", 10.0f, [capture] {});
        capture.reset();
        Frames(2);
        ASSERT_EQ(b->locals, 2);
        if (c.disabled) b->SetEnabled(false);
        switch (c.way) {
            case Way::StopOne: b->StopRoutine(h); break;
            case Way::StopAll: b->StopAllRoutines(); break;
            case Way::Deactivate: b->Owner()->SetActive(false); break;
            case Way::DestroyObject: Destroy(b->Owner()); break;
            case Way::DestroyBehaviour: Destroy(b); break;
            case Way::LoadScene: SceneManager::LoadScene("Empty"); break;
            case Way::Shutdown:
                if (c.disabled) {
                    engine_.reset();
                } else {
                    engine_->Shutdown();
                }
                break;
        }
        if (c.endsAtOnce) {
            EXPECT_EQ(b->locals, 0) << "stopping destroys the frames now";
        }
        if (engine_) Frames(3);
        EXPECT_EQ(g_lateLocals, 0) << "a local or capture outlived its behaviour";
        if (c.endsAtOnce) {
            EXPECT_EQ(b->locals, 0);
            EXPECT_EQ(b->steps, 0) << "nothing after the wait runs";
            Destroy(b->Owner());
            if (engine_) Frames(1);
            EXPECT_EQ(g_lateLocals, 0);
        }
        engine_.reset();
    }
}

// A delayed call's capture whose destructor makes a delayed call of its own, destroyed with its
// behaviour, when the call is cancelled, or at shutdown: the list of delayed calls grows (and may
// move) under the clean-up. For every length
// of the list, one of which makes it move, the new call is kept and runs (under ASan, a read of
// the moved list would be caught).
TEST_F(RoutineTest, ACaptureThatMakesADelayedCallAsItGoesLeavesTheListWhole) {
    struct Capture {
        Owned* other = nullptr;
        int* ran = nullptr;
        ~Capture() {
            if (other) other->Invoke("after", 0.0f, [r = ran] { ++*r; });
        }
    };
    enum class Way { DestroyHolder, CancelTheCall, ShutDown };
    for (const Way way : {Way::DestroyHolder, Way::CancelTheCall, Way::ShutDown})
    for (int waiting = 0; waiting <= 16; ++waiting) {
        SCOPED_TRACE(waiting);
        SCOPED_TRACE(static_cast<int>(way));
        if (!engine_) engine_ = std::make_unique<Engine>();
        auto* holder = SceneObject::Create("H")->AddComponent<Owned>();
        auto* other = SceneObject::Create("O")->AddComponent<Owned>();
        int ran = 0;
        auto capture = std::make_shared<Capture>();
        capture->other = other;
        capture->ran = &ran;
        holder->Invoke("later", 10.0f, [capture] {});
        capture.reset();
        for (int i = 0; i < waiting; ++i) other->Invoke("wait", 10.0f, [] {});
        switch (way) {
            case Way::DestroyHolder: Destroy(holder->Owner()); break;
            case Way::CancelTheCall: holder->CancelInvoke("later"); break;
            case Way::ShutDown: engine_->Shutdown(); break;
        }
        if (way != Way::ShutDown) {
            Frames(3);
            EXPECT_EQ(ran, 1);
        }
        engine_.reset();
    }
}

TEST_F(RoutineTest, RoutineThatStopsItselfEndsAtItsNextWait) {
    for (const bool all : {false, true}) {
        auto* b = SceneObject::Create("H")->AddComponent<Owned>();
        g_self = b->StartRoutine(b->StopsItself(all));
        Frames(1);
        EXPECT_EQ(b->steps, 1) << all;
        EXPECT_EQ(b->locals, 0) << "destroyed at the end of the frame it stopped in";
        Frames(3);
        EXPECT_EQ(b->steps, 1);
        Destroy(b->Owner());
        Frames(1);
    }
}

TEST_F(RoutineTest, FixedStepFollowsTimeScaleAndChangesAndIsCapped) {
    struct Case {
        const char* name;
        float scale;
        float step;
        float frame;
        int frames;
        int expectedSteps;
    } cases[] = {
        {"default 0.02 over 1 s", 1.0f, 0.02f, 1.0f / 60, 60, 50},
        {"time scale 0 stops physics", 0.0f, 0.02f, 1.0f / 60, 60, 0},
        {"half speed", 0.5f, 0.02f, 1.0f / 60, 60, 25},
        {"changed step 0.01", 1.0f, 0.01f, 1.0f / 60, 60, 100},
        {"a 2 s stall is capped", 1.0f, 0.02f, 2.0f, 1, Engine::kMaxPhysicsStepsPerFrame},
    };
    for (const Case& c : cases) {
        engine_.reset();
        engine_ = std::make_unique<Engine>();
        Time::SetScale(c.scale);
        Time::SetFixedStep(c.step);
        int steps = 0;
        float deltaInStep = 0.0f;
        engine_->AddHook(Phase::PhysicsStep, [&] {
            ++steps;
            deltaInStep = Time::Delta();
        });
        Frames(c.frames, c.frame);
        // Float accumulation may leave the last step a hair short of due.
        EXPECT_NEAR(steps, c.expectedSteps, 1) << c.name;
        if (steps > 0) {
            EXPECT_FLOAT_EQ(deltaInStep, c.step) << c.name;
        }
    }
    EXPECT_FLOAT_EQ(Time::Delta(), 1.0f / 3.0f) << "frame time is capped";
}

}  // namespace
