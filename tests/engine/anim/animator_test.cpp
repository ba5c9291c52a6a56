// The animator's state machine and events, driven frame by frame with a fixed step.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "engine/anim/animation_events.h"
#include "engine/anim/animator.h"
#include "engine/assets/assets.h"
#include "engine/assets/json_mapper.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

// Drives an Animator through the fixture controller TestAnim/Ctl by calling Advance directly, and
// checks its state, the events it sends and the pose it writes. A Listener on the animated object
// counts the events, while a child object shows the pose. Switching the rig off and on is how the
// table tests return to the default state between cases. The last test needs no animator: it hands
// broken JSON to the controller and clip parsers and checks that the error names the place.
constexpr float kStep = 1.0f / 60.0f;

// Counts the events by name. Quarter, End and Begin take no argument while Done takes the event
// itself, so both forms of receiver are exercised.
class Listener : public Behaviour {
public:
    std::map<std::string, int> counts;
    std::function<void(const std::string&)> onEvent;
    void Quarter() { Hit("Quarter"); }
    void End() { Hit("End"); }
    void Begin() { Hit("Begin"); }
    void Done(const AnimationEvent& e) { Hit(e.function); }
    void Hit(const std::string& n) {
        ++counts[n];
        // Runs after the count, so an event whose hook stops the animator has still been counted.
        if (onEvent) onEvent(n);
    }
};

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        Assets::AddRootFront(CROWDKEEP_TEST_DIR "/fixtures");
        // SetUp runs once per test, but the receivers need registering once per process.
        static bool registered = false;
        if (!registered) {
            registered = true;
            AnimationEvents::Register<Listener>("Quarter", &Listener::Quarter);
            AnimationEvents::Register<Listener>("End", &Listener::End);
            AnimationEvents::Register<Listener>("Begin", &Listener::Begin);
            AnimationEvents::Register<Listener>("Done", &Listener::Done);
        }
        engine_ = std::make_unique<Engine>();
        rig_ = SceneObject::Create("Rig");
        part_ = SceneObject::Create("Part", rig_->GetTransform());
        // A rest scale other than 1 lets a test tell "left at rest" from "reset to one".
        part_->GetTransform()->SetLocalScale({3, 3, 3});
        listener_ = rig_->AddComponent<Listener>();
        anim_ = rig_->AddComponent<Animator>();
        const AnimatorController* ctl = AnimatorController::Load("TestAnim/Ctl");
        // A fatal failure in SetUp keeps the test body from running with no controller.
        ASSERT_NE(ctl, nullptr);
        anim_->SetController(ctl);
    }
    void TearDown() override {
        engine_.reset();
        log::SetQuiet(false);
    }
    void Run(float seconds) {
        // Rounds to the nearest frame, so that a quotient a hair below a whole number does not
        // lose one: 0.3 s gives 18 frames.
        const int frames = static_cast<int>(seconds / kStep + 0.5f);
        for (int i = 0; i < frames; ++i) anim_->Advance(kStep);
    }
    // A name that was never hit reads as 0, because the map creates its entry on lookup.
    int Count(const std::string& n) { return listener_->counts[n]; }

    std::unique_ptr<Engine> engine_;
    SceneObject* rig_ = nullptr;
    SceneObject* part_ = nullptr;
    Listener* listener_ = nullptr;
    Animator* anim_ = nullptr;
};

TEST_F(AnimatorTest, ATriggerFiresOneTransitionAndIsUsedUp) {
    EXPECT_EQ(anim_->CurrentStateName(), "Idle");
    anim_->SetTrigger("Go");
    anim_->Advance(kStep);
    EXPECT_EQ(anim_->CurrentStateName(), "Act");
    EXPECT_FALSE(anim_->IsTriggerSet("Go"));
    EXPECT_EQ(Count("Begin"), 1);  // an event at time 0 fires on entering the state
    Run(0.6f);                     // the clip ends; its exit time returns to Idle
    EXPECT_EQ(anim_->CurrentStateName(), "Idle");
    // Had the trigger stayed set, this extra second would enter Act again and raise the Begin
    // count to 2.
    Run(1.0f);
    EXPECT_EQ(anim_->CurrentStateName(), "Idle");
    EXPECT_EQ(Count("Begin"), 1);
    EXPECT_EQ(Count("Done"), 1);  // a non-looping clip's end event fires once
}

TEST_F(AnimatorTest, ABoolHoldsItsStateUntilCleared) {
    anim_->SetBool("Walk", true);
    Run(2.0f);
    EXPECT_EQ(anim_->CurrentStateName(), "Walk");
    EXPECT_TRUE(anim_->GetBool("Walk"));
    anim_->SetBool("Walk", false);
    anim_->Advance(kStep);
    EXPECT_EQ(anim_->CurrentStateName(), "Idle");
    // Unknown names are ignored, not crashes, and do not disturb the state.
    anim_->SetTrigger("NoSuch");
    anim_->SetBool("Go", true);  // a trigger, not a bool
    // If SetBool had fired the trigger, this step would move to Act.
    anim_->Advance(kStep);
    EXPECT_EQ(anim_->CurrentStateName(), "Idle");
}

// An animator skips its check while nothing that a transition reads has changed: a controller
// whose transitions are edited and re-indexed must still be seen by an animator already idle.
TEST_F(AnimatorTest, ReIndexedTransitionsApplyToAnIdleAnimator) {
    // Load gives a pointer to const, so a copy is edited. The animator is then given the copy's
    // address, and later edits reach it without another SetController.
    AnimatorController edited = *AnimatorController::Load("TestAnim/Ctl");
    const std::vector<AnimatorController::Transition> all = edited.transitions;
    edited.transitions.clear();
    edited.IndexTransitions();
    anim_->SetController(&edited);
    anim_->SetTrigger("Go");
    // With no transitions left the trigger has nothing to use it up, so it stays set until the
    // restored ones are read below.
    Run(0.5f);
    EXPECT_EQ(anim_->CurrentStateName(), "Idle");
    edited.transitions = all;
    edited.IndexTransitions();
    anim_->Advance(kStep);
    EXPECT_EQ(anim_->CurrentStateName(), "Act");
}

// The controller field set directly (as a template or a script may) instead of through
// SetController: the next Play or Advance must take the new controller's states and parameters,
// not index them with the old one's.
TEST_F(AnimatorTest, AControllerSetInPlaceStartsOverWithItsOwnStatesAndParameters) {
    std::string error;
    const auto bare = AnimatorController::Parse(Json::parse(R"({"states": {"S": {}}})"), error);
    const auto wide = AnimatorController::Parse(
        Json::parse(R"({"parameters": {"A": "bool", "B": "bool", "C": "bool", "Hit": "trigger"},
                        "states": {"X": {}, "Y": {}, "Z": {}, "W": {}},
                        "transitions": [{"to": "W", "when": ["Hit"], "duration": 0}]})"),
        error);
    ASSERT_TRUE(bare && wide) << error;
    anim_->SetController(bare.get());
    anim_->controller = wide.get();
    EXPECT_EQ(anim_->CurrentStateName(), "");  // not taken yet: no state of it is current
    anim_->SetTrigger("Hit");
    EXPECT_TRUE(anim_->IsTriggerSet("Hit"));
    anim_->Play("X");
    anim_->Advance(kStep);
    EXPECT_EQ(anim_->CurrentStateName(), "W");

    // Set while inactive: nothing is read from it until the object is active again.
    anim_->SetController(AnimatorController::Load("TestAnim/Ctl"));
    anim_->Play("Walk");  // state 2 of 3
    rig_->SetActive(false);
    anim_->SetController(bare.get());
    EXPECT_EQ(anim_->NormalizedTime(), 0.0f);
    rig_->SetActive(true);
    EXPECT_EQ(anim_->CurrentStateName(), "S");
}

// A trigger set on an animator that has not been active yet takes its controller then; the parts'
// rest pose is still the one they had, not the pose that call put on them.
TEST_F(AnimatorTest, ACallBeforeTheFirstActivationKeepsThePartsRestPose) {
    std::string error;
    const auto ctl = AnimatorController::Parse(
        Json::parse(R"({"parameters": {"Go": "trigger"}, "default": "A",
                        "states": {"A": {"clip": "TestAnim/Loop"}, "B": {}},
                        "transitions": [{"to": "B", "when": ["Go"], "duration": 0}]})"),
        error);
    ASSERT_TRUE(ctl) << error;
    SceneObject* rig = SceneObject::Create("Rig2");
    rig->SetActive(false);
    SceneObject* part = SceneObject::Create("Part", rig->GetTransform());
    part->GetTransform()->SetLocalPosition({5, 5, 5});
    auto* anim = rig->AddComponent<Animator>();
    anim->controller = ctl.get();
    anim->SetTrigger("Go");
    rig->SetActive(true);
    anim->SetTrigger("Go");
    anim->Advance(kStep);
    ASSERT_EQ(anim->CurrentStateName(), "B");  // a state that moves no part: the rest pose
    EXPECT_EQ(part->GetTransform()->LocalPosition(), glm::vec3(5, 5, 5));
}

TEST_F(AnimatorTest, EventTimesFollowPlaybackSpeedAndLoops) {
    struct Case {
        float speed, seconds;
        int quarters, ends;
    };
    // The 1 s clip has events at 0.25 s and at its end. Speed 1 for 3.5 s passes 0.25, 1.25, 2.25
    // and 3.25 and three ends; speed 0.5 for 2.6 s reaches clip time 1.3, which is two quarters
    // and one end.
    const Case cases[] = {
        {1.0f, 0.20f, 0, 0},  // before the first event
        {1.0f, 0.30f, 1, 0},
        {2.0f, 0.15f, 1, 0},  // twice as fast: the 0.25 s event at 0.125 s
        {0.5f, 0.45f, 0, 0},  // half as fast: not yet at 0.5 s
        {1.0f, 3.50f, 4, 3},  // the event at the clip's end fires once per loop
        {0.5f, 2.10f, 1, 1},
        {0.5f, 2.60f, 2, 1},
    };
    for (const Case& c : cases) {
        rig_->SetActive(false);
        rig_->SetActive(true);  // starts over in the default state
        // Cleared after the restart, so the counts belong to this case alone.
        listener_->counts.clear();
        anim_->SetSpeed(c.speed);
        Run(c.seconds);
        EXPECT_EQ(Count("Quarter"), c.quarters) << "speed " << c.speed << ", " << c.seconds << " s";
        EXPECT_EQ(Count("End"), c.ends) << "speed " << c.speed << ", " << c.seconds << " s";
    }
}

TEST_F(AnimatorTest, PosesFollowTheClipAndCrossFade) {
    Run(0.5f);
    // The tolerance is a little more than the 0.017 that x moves in one frame.
    EXPECT_NEAR(part_->GetTransform()->LocalPosition().x, 0.5f, 0.02f);
    EXPECT_EQ(part_->GetTransform()->LocalScale(), glm::vec3(3.0f));  // not animated: rest pose
    anim_->SetTrigger("Go");
    Run(0.5f);  // Act ends at y = 4
    EXPECT_NEAR(part_->GetTransform()->LocalPosition().y, 4.0f, 0.01f);
    Run(0.1f);  // half way through the 0.2 s fade back to Idle (y = 0)
    EXPECT_TRUE(anim_->IsInTransition());
    // One frame is a twelfth of the 0.2 s fade, or about 0.33 of the 4 units when blended evenly,
    // so 0.4 allows for being one frame off.
    EXPECT_NEAR(part_->GetTransform()->LocalPosition().y, 2.0f, 0.4f);
    Run(0.2f);
    EXPECT_FALSE(anim_->IsInTransition());
    // Much tighter than above: once the fade is over, nothing of Act's pose may remain.
    EXPECT_NEAR(part_->GetTransform()->LocalPosition().y, 0.0f, 1e-4f);
}

TEST_F(AnimatorTest, WhenNothingDrawsACullingAnimatorRunsEventsButLeavesPartsAlone) {
    struct Case {
        AnimatorCullingMode mode;
        bool drawn;
        bool posed;
    };
    const Case cases[] = {
        {AnimatorCullingMode::AlwaysAnimate, false, true},
        {AnimatorCullingMode::CullUpdateTransforms, true, true},
        {AnimatorCullingMode::CullUpdateTransforms, false, false},
    };
    for (const Case& c : cases) {
        rig_->SetActive(false);
        // Zeroed while the rig is inactive, so a pose left by the previous case cannot pass for a
        // new one.
        part_->GetTransform()->SetLocalPosition({0, 0, 0});
        anim_->cullingMode = c.mode;
        Screen::SetDrawn(c.drawn);
        rig_->SetActive(true);
        listener_->counts.clear();
        Run(0.5f);
        // The drawn flag is set through the class and not through this fixture, so it is put back
        // before the next case or test.
        Screen::SetDrawn(true);
        // The event is expected in each row; the rows differ in whether the part moved.
        EXPECT_EQ(Count("Quarter"), 1) << "mode " << int(c.mode) << ", drawn " << c.drawn;
        EXPECT_NEAR(part_->GetTransform()->LocalPosition().x, c.posed ? 0.5f : 0.0f, 0.02f)
            << "mode " << int(c.mode) << ", drawn " << c.drawn;
    }
}

TEST_F(AnimatorTest, ReEnablingStartsOverAndAReceiverMayStopThePlay) {
    anim_->SetBool("Walk", true);
    Run(0.5f);
    rig_->SetActive(false);
    rig_->SetActive(true);
    EXPECT_EQ(anim_->CurrentStateName(), "Idle");
    // Switching off and on resets the parameters too; a Walk still true would lead straight back
    // out of Idle.
    EXPECT_FALSE(anim_->GetBool("Walk"));
    listener_->counts.clear();
    // A receiver that disables the animator mid-batch: the rest of the batch is not delivered.
    listener_->onEvent = [&](const std::string& n) {
        if (n == "Quarter") anim_->SetEnabled(false);
    };
    // A single step of 1.2 s passes both 0.25 s and the clip's end, which puts Quarter and End in
    // the same batch.
    anim_->Advance(1.2f);
    EXPECT_EQ(Count("Quarter"), 1);
    EXPECT_EQ(Count("End"), 0);
}

// NaN fails every comparison, so it slipped past the speed check and the key search's end checks
// (reading past the key array), and then stayed in the clock for good.
TEST_F(AnimatorTest, NonFiniteSpeedsStepsAndTimesNeverReachTheClock) {
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* name;
        std::function<void(Animator&)> poison;
    };
    // Bad values come in by each route: the setter, the public speed field, the step and the start
    // time. The field matters because writing it bypasses SetSpeed.
    const Case cases[] = {
        {"SetSpeed(NaN)", [&](Animator& a) { a.SetSpeed(nan); }},
        {"SetSpeed(inf)", [&](Animator& a) { a.SetSpeed(inf); }},
        {"speed = NaN", [&](Animator& a) { a.speed = nan; }},
        {"speed = -inf", [&](Animator& a) { a.speed = -inf; }},
        {"Advance(NaN)", [&](Animator& a) { a.Advance(nan); }},
        {"Advance(inf)", [&](Animator& a) { a.Advance(inf); }},
        {"Play at NaN", [&](Animator& a) { a.Play("Idle", nan); }},
        {"Play at inf", [&](Animator& a) { a.Play("Idle", inf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig_->SetActive(false);
        rig_->SetActive(true);
        // Gives each case a known start, so the position checked at the end can be predicted.
        anim_->Play("Idle");
        listener_->counts.clear();
        c.poison(*anim_);
        // An ordinary step after the bad value, to show that nothing non-finite was kept for
        // later.
        anim_->Advance(kStep);
        EXPECT_TRUE(std::isfinite(anim_->Speed()));
        EXPECT_TRUE(std::isfinite(anim_->NormalizedTime()));
        // Sets a normal speed again, since some cases replaced it.
        anim_->SetSpeed(1.0f);
        Run(0.3f);  // plays on from where it was: the first 0.25 s event is passed
        EXPECT_EQ(Count("Quarter"), 1);
        // The clock is near 0.30 or 0.32, depending on whether the step after the bad value moved
        // it; the tolerance takes in both.
        EXPECT_NEAR(part_->GetTransform()->LocalPosition().x, 0.3f, 0.04f);
    }
    const std::vector<std::pair<float, glm::vec3>> keys = {{0.0f, {1, 0, 0}}, {1.0f, {3, 0, 0}}};
    // NaN and -inf give the first key and +inf the last, while 0.5 lies half way between them: 1 +
    // (3 - 1) * 0.5 = 2.
    const std::pair<float, float> samples[] = {{nan, 1.0f}, {-inf, 1.0f}, {0.5f, 2.0f}, {inf, 3.0f}};
    for (const auto& [t, x] : samples) EXPECT_EQ(SampleKeys(keys, t).x, x) << "t " << t;
}

TEST_F(AnimatorTest, AStepSpanningManyLoopsFiresEachEventOnce) {
    anim_->SetSpeed(1e9f);  // about 16 million loops of the 1 s clip per step
    // The second step shows that the count rises by one per step here, not by one per loop.
    for (int step = 1; step <= 2; ++step) {
        anim_->Advance(kStep);
        EXPECT_EQ(Count("Quarter"), step);
        EXPECT_EQ(Count("End"), step);
    }
    // Returns the clock to the start, so the step below covers clip time 0 to 4 exactly.
    rig_->SetActive(false);
    rig_->SetActive(true);
    listener_->counts.clear();
    anim_->SetSpeed(16.0f);  // four loops in a quarter second: still once per loop
    // 0.25 s at speed 16 is 4 s of clip, and here each loop is reported. The test does not fix how
    // many loops a step may span before they are merged.
    anim_->Advance(0.25f);
    EXPECT_EQ(Count("Quarter"), 4);
    EXPECT_EQ(Count("End"), 4);
}

TEST(AnimatorFiles, BrokenControllersAndClipsNameTheFault) {
    log::SetQuiet(true);
    Assets::AddRootFront(CROWDKEEP_TEST_DIR "/fixtures");
    struct Case {
        const char* json;
        const char* error;
    };
    const Case controllers[] = {
        {R"({"states": {}})", "/states"},
        {R"({"states": {"A": {"clip": "TestAnim/Missing"}}})", "/states/A/clip"},
        {R"({"states": {"A": {}}, "default": "B"})", "/default"},
        {R"({"states": {"A": {}}, "transitions": [{"to": "A", "when": ["X"]}]})", "/transitions/0/when"},
        {R"({"parameters": {"T": "trigger"}, "states": {"A": {}}, "transitions": [{"to": "A", "when": ["!T"]}]})",
         "/transitions/0/when"},
        {R"({"states": {"A": {}}, "transitions": [{"to": "A"}]})", "/transitions/0"},
        {R"({"parameters": {"T": "float"}, "states": {"A": {}}})", "/parameters/T"},
        {R"({"states": {"A": {"speed": 1e39}}})", "/states/A/speed: beyond the range of a float"},
        {R"({"states": {"A": {}}, "transitions": [{"from": 1, "to": "A", "exitTime": 1}]})",
         "/transitions/0/from: expected the name of a state"},
    };
    for (const Case& c : controllers) {
        std::string error;
        EXPECT_EQ(AnimatorController::Parse(Json::parse(c.json), error), nullptr) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    const Case clips[] = {
        {R"({"length": 0})", "/length"},
        {R"({"length": 1, "tracks": {"P": {"position": [[0.5, [0,0,0]], [0.2, [0,0,0]]]}}})", "/tracks/P/position/1"},
        {R"({"length": 1, "tracks": {"P": {"spin": []}}})", "/tracks/P/spin"},
        {R"({"length": 1, "events": [{"time": 2, "function": "F"}]})", "/events/0/time"},
        {R"({"length": 1, "events": [{"time": 0.5}]})", "/events/0"},
        {R"({"length": 1e39})", "/length"},
        {R"({"length": 1, "events": [{"time": 0.5, "function": "F", "int": 4294967298}]})",
         "/events/0/int: expected a whole number from -2147483648 to 2147483647"},
        {R"({"length": 1, "events": [{"time": 0.5, "function": "F", "float": 1e39}]})",
         "/events/0/float: beyond the range of a float"},
        {R"({"length": 1, "tracks": {"P": {"position": [[0, [0,1e39,0]]]}}})", "/tracks/P/position/0"},
    };
    for (const Case& c : clips) {
        std::string error;
        EXPECT_EQ(AnimationClip::Parse(Json::parse(c.json), error), nullptr) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    log::SetQuiet(false);
}

}  // namespace
}  // namespace engine
