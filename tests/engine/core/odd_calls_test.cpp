// Odd values and calls that used to abort, hang or spoil the engine for good: each is refused
// with a message or taken as the nearest harmless value.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "data/log_capture.h"
#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// Drives the engine with parent cycles, unusable times, waits without an end and callbacks that
// undo the call that triggered them, then checks the state that results and, where one is
// expected, the logged message. The tests are mostly tables of cases run in a loop on one engine,
// so a case must leave the engine fit for the next. Where messages matter, each case opens its own
// log capture, which ties a message to the case that caused it. Small behaviours defined inside
// the tests hold the counters and callbacks.
class OddCallsTest : public EngineTest {};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST_F(OddCallsTest, SetParentRefusesACycleAndSaysWhichObjects) {
    auto* a = SceneObject::Create("A");
    auto* b = SceneObject::Create("B", a->GetTransform());
    auto* c = SceneObject::Create("C", b->GetTransform());
    // The chain is A over B over C. The cases put an object under itself, its child and its
    // grandchild, and the last one tries a cycle that does not involve the root. Messages name
    // objects by their path from the root, so C reads "A/B/C".
    struct Case {
        SceneObject* child;
        SceneObject* parent;
        const char* error;
    } cases[] = {
        {a, a, "cannot put \"A\" under \"A\""},
        {a, b, "cannot put \"A\" under \"A/B\""},
        {a, c, "cannot put \"A\" under \"A/B/C\""},
        {b, c, "cannot put \"A/B\" under \"A/B/C\""},
    };
    for (const Case& k : cases) {
        testing_support::LogCapture logs;
        k.child->GetTransform()->SetParent(k.parent->GetTransform());
        EXPECT_TRUE(logs.Has(spdlog::level::err, k.error)) << k.error;
        // The whole chain is checked after each case, since the next case relies on it being
        // unchanged.
        EXPECT_EQ(a->GetTransform()->Parent(), nullptr) << k.error;
        EXPECT_EQ(b->GetTransform()->Parent(), a->GetTransform()) << k.error;
        EXPECT_EQ(c->GetTransform()->Parent(), b->GetTransform()) << k.error;
    }
}

// A NaN or infinite time scale or frame time is taken as 0: game time, delayed calls and the
// physics steps carry on once the values are sound again.
TEST_F(OddCallsTest, NonFiniteTimeIsTakenAsZero) {
    // Each case spoils one value and keeps the other sound, so a failure points at either the
    // scale or the frame time. A negative frame time counts as 0 too.
    struct Case {
        const char* name;
        float scale;
        double frame;
    } cases[] = {
        {"NaN scale", kNaN, 1.0 / 60},
        {"infinite scale", kInf, 1.0 / 60},
        {"NaN frame", 1.0f, std::nan("")},
        {"infinite frame", 1.0f, std::numeric_limits<double>::infinity()},
        {"negative frame", 1.0f, -1.0},
    };
    for (const Case& c : cases) {
        auto* h = SceneObject::Create("O")->AddComponent<Recorder>();
        Frames(1);
        // The engine is shared by all cases and its clocks keep running, so each case compares
        // with the values just before its odd frame.
        const double before = Time::SinceStart();
        const double realBefore = Time::RealSinceStart();
        Time::SetScale(c.scale);
        // Calls the engine directly because the case holds a double, while Frames takes a float.
        engine_->Frame(c.frame);
        // Exact equality is meant: a step of 0 must leave the game time as it was.
        EXPECT_EQ(Time::SinceStart(), before) << c.name;
        // Real time does not depend on the scale. With a NaN scale and a frame of 1/60 it still
        // moves on by 1/60, while a NaN, infinite or negative frame adds 0.
        const double real = std::isfinite(c.frame) && c.frame > 0 ? c.frame : 0.0;
        EXPECT_NEAR(Time::RealSinceStart(), realBefore + real, 1e-9) << c.name;
        Time::SetScale(1.0f);
        bool ran = false;
        h->Invoke("x", 0.1f, [&] { ran = true; });
        int steps = 0;
        // Thirty frames of 1/60 make 0.5 s, well past the 0.1 s delay of the Invoke. More than 20
        // physics steps in that time needs a fixed step below about 0.025 s, so a larger default
        // would fail the check below.
        for (int i = 0; i < 30; ++i) {
            Frames(1);
            steps += engine_->LastFrameStats().physicsSteps;
        }
        EXPECT_TRUE(std::isfinite(Time::SinceStart())) << c.name;
        EXPECT_TRUE(ran) << c.name;
        EXPECT_GT(steps, 20) << c.name;
        Destroy(h->Owner());
        Frames(1);
    }
}

// Waits that could never end go on instead.
TEST_F(OddCallsTest, WaitsThatCouldNeverEndGoOn) {
    struct Host : Behaviour {
        bool done = false;
        // Awaits the case's routine inside this one, so done turns true only if the inner wait
        // ends. The function is taken by value, which gives the coroutine its own copy to keep
        // while it is suspended.
        Routine Run(std::function<Routine(Host*)> wait) {
            co_await wait(this);
            done = true;
        }
    };
    struct Case {
        const char* name;
        std::function<Routine(Host*)> wait;
        // Null means that no message is checked for this case.
        const char* error;
    } cases[] = {
        {"WaitSeconds NaN", [](Host*) -> Routine { co_await WaitSeconds{kNaN}; }, nullptr},
        {"WaitUnscaled NaN", [](Host*) -> Routine { co_await WaitUnscaled{kNaN}; }, nullptr},
        {"WaitUntil without a predicate", [](Host*) -> Routine { co_await WaitUntil{nullptr}; },
         "WaitUntil without a predicate"},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture logs;
        auto* h = SceneObject::Create("H")->AddComponent<Host>();
        h->StartRoutine(h->Run(c.wait));
        Frames(2);
        EXPECT_TRUE(h->done) << c.name;
        if (c.error) {
            EXPECT_TRUE(logs.Has(spdlog::level::err, c.error)) << c.name;
        }
    }
}

// An OnEnable that deactivates its object and an OnDisable that activates it again would chase
// each other until the stack ran out: the inner SetActive is refused.
TEST_F(OddCallsTest, SetActiveFromItsOwnActivationIsRefused) {
    // Each callback asks for the opposite of what has just happened, so with no refusal the two
    // would call each other without end.
    struct Flipper : Behaviour {
        int enables = 0, disables = 0;
        void OnEnable() override {
            ++enables;
            Owner()->SetActive(false);
        }
        void OnDisable() override {
            ++disables;
            Owner()->SetActive(true);
        }
    };
    testing_support::LogCapture logs;
    auto* o = SceneObject::Create("O");
    auto* f = o->AddComponent<Flipper>();  // OnEnable deactivates it; OnDisable's flip is refused
    // Adding the component runs OnEnable, whose SetActive(false) goes through. That runs
    // OnDisable, whose SetActive(true) comes while the first SetActive is still running and is
    // refused, so the object ends inactive after one call of each.
    EXPECT_FALSE(o->ActiveSelf());
    EXPECT_EQ(f->enables, 1);
    EXPECT_EQ(f->disables, 1);
    EXPECT_TRUE(logs.Has(spdlog::level::err, "SetActive(true) on \"O\" refused"));
    o->SetActive(true);  // OnEnable's flip is refused this time
    EXPECT_TRUE(o->ActiveInHierarchy());
    // Now the outer call is SetActive(true), so the SetActive(false) from OnEnable is the one
    // refused. The object stays active and OnDisable is not called again.
    EXPECT_EQ(f->enables, 2);
    EXPECT_TRUE(logs.Has(spdlog::level::err, "SetActive(false) on \"O\" refused"));
    // A child's calls may still switch the child itself and its siblings outside their own
    // activation.
    auto* p = SceneObject::Create("P");
    auto* kid = SceneObject::Create("Kid", p->GetTransform());
    auto* other = SceneObject::Create("Other", p->GetTransform());
    struct HideOther : Behaviour {
        SceneObject* other = nullptr;
        void OnEnable() override { other->SetActive(false); }
    };
    // With P inactive, adding HideOther does not run OnEnable yet, which leaves time to set other
    // before OnEnable uses it.
    p->SetActive(false);
    kid->AddComponent<HideOther>()->other = other;
    // Forgets the two refusals provoked above, so the check for no errors covers only P's
    // activation.
    logs.Clear();
    p->SetActive(true);
    EXPECT_FALSE(other->ActiveSelf());
    EXPECT_TRUE(logs.Errors().empty());
}

// The same chase through SetEnabled or SetParent from OnEnable and OnDisable: the call that
// would flip it back is refused, a single switch from a call still works.
TEST_F(OddCallsTest, SetEnabledAndSetParentFromTheirOwnCallsDoNotChase) {
    // Counts its calls and passes them on to the case's callbacks. The limit of 100 turns a chase
    // that is not stopped into a wrong count instead of a stack overflow.
    struct Chaser : Behaviour {
        std::function<void(Chaser&)> onEnable, onDisable;
        int enables = 0, disables = 0;
        void OnEnable() override {
            if (++enables < 100 && onEnable) onEnable(*this);
        }
        void OnDisable() override {
            if (++disables < 100 && onDisable) onDisable(*this);
        }
    };
    auto* hidden = SceneObject::Create("Hidden");
    hidden->SetActive(false);
    auto* shown = SceneObject::Create("Shown");
    struct Case {
        const char* name;
        std::function<void(Chaser&)> onEnable, onDisable;
        bool start;  // false: the object starts inactive and is activated
        // The outside call that sets things off. In the first case SetEnabled(false) runs
        // OnDisable, which enables it again; that runs OnEnable, whose SetEnabled(false) is
        // refused. That makes one call of each, and the behaviour ends enabled.
        std::function<void(Chaser&)> kick;
        int enables, disables;
        bool activeAndEnabled;
        const char* error;
    } cases[] = {
        {"SetEnabled back and forth", [](Chaser& c) { c.SetEnabled(false); },
         [](Chaser& c) { c.SetEnabled(true); }, true, [](Chaser& c) { c.SetEnabled(false); },
         1, 1, true, "SetEnabled(false) on a behaviour of \"O\" refused"},
        {"disables itself in the OnEnable of SetEnabled(true)", nullptr, nullptr, true,
         [](Chaser& c) {
             c.SetEnabled(false);
             c.onEnable = [](Chaser& x) { x.SetEnabled(false); };
             // The second disable comes from inside this call and is allowed, as it is a single
             // switch and not a chase. With the disable two lines up, that makes one enable and
             // two disables.
             c.SetEnabled(true);
         },
         1, 2, false, nullptr},
        {"disables itself in OnEnable", [](Chaser& c) { c.SetEnabled(false); }, nullptr, false,
         [](Chaser& c) { c.Owner()->SetActive(true); }, 1, 1, false, nullptr},
        {"SetParent between an inactive and an active parent",
         [&](Chaser& c) { c.GetTransform()->SetParent(hidden->GetTransform()); },
         [&](Chaser& c) { c.GetTransform()->SetParent(shown->GetTransform()); }, false,
         [](Chaser& c) { c.Owner()->SetActive(true); }, 1, 0, true,
         "SetParent on \"O\" refused"},
        {"SetParent that keeps it active", [&](Chaser& c) {
             // Shown is active, so the move does not change whether the object is active: no
             // OnDisable follows and nothing is refused.
             c.GetTransform()->SetParent(shown->GetTransform());
         }, nullptr, false, [](Chaser& c) { c.Owner()->SetActive(true); }, 1, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture logs;
        auto* o = SceneObject::Create("O");
        o->SetActive(c.start);
        auto* b = o->AddComponent<Chaser>();
        // An object that starts active has already had an OnEnable from AddComponent. Clearing the
        // counts, and setting the callbacks only afterwards, limits the numbers to what the kick
        // causes.
        b->enables = b->disables = 0;
        b->onEnable = c.onEnable;
        b->onDisable = c.onDisable;
        c.kick(*b);
        EXPECT_EQ(b->enables, c.enables);
        EXPECT_EQ(b->disables, c.disables);
        EXPECT_EQ(b->IsActiveAndEnabled(), c.activeAndEnabled);
        if (c.error) {
            EXPECT_TRUE(logs.Has(spdlog::level::err, c.error)) << c.error;
        } else {
            // A switch that is allowed must not log an error either.
            EXPECT_TRUE(logs.Errors().empty());
        }
        Destroy(o);
        Frames(1);
    }
}

TEST_F(OddCallsTest, ARoutineOnABehaviourBeingDestroyedSaysSo) {
    struct Host : Behaviour {
        Routine Wait() { co_await NextFrame{}; }
    };
    auto* h = SceneObject::Create("H")->AddComponent<Host>();
    // The destruction waits for the end of a frame and none is run here, so h can still be used
    // below.
    Destroy(h);
    testing_support::LogCapture logs;
    // The refused start gives back a handle that tests as false, and the warning names the object
    // although only the behaviour was destroyed.
    EXPECT_FALSE(h->StartRoutine(h->Wait()));
    EXPECT_TRUE(logs.Has(spdlog::level::warn, "object \"H\" is being destroyed"));
}

}  // namespace
