// The life-cycle order and the frame order that the game relies on.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// Pins down when life-cycle calls reach a behaviour and in which order one frame runs its phases.
// The tests build objects directly or through a scene builder, run frames by hand and compare the
// joined call log with an exact string. Reading the log empties it, so the reads and the frames
// between them must stay in step: dropping one shifts entries into the next check. The test that
// destroys from inside an update looks at references and the object count instead.
class LifecycleTest : public EngineTest {};

TEST_F(LifecycleTest, SceneLoadCreatesAndEnablesAllBeforeAnyStart) {
    SceneManager::RegisterBuilder("L", [](Scene&) {
        auto* a = SceneObject::Create("A");
        a->AddComponent<Recorder>("A");
        auto* b = SceneObject::Create("B");
        b->AddComponent<Recorder>("B");
        auto* child = SceneObject::Create("C", b->GetTransform());
        child->AddComponent<Recorder>("C");
    });
    SceneManager::LoadScene("L");
    Frames(1);  // the load happens at the end of this frame
    // Create and enable come as a pair per behaviour, and no start is logged yet. Starts follow in
    // the next frame, when all three objects already exist.
    EXPECT_EQ(Joined(), "A:create A:enable B:create B:enable C:create C:enable");
    Frames(1);
    EXPECT_EQ(Joined(), "A:start B:start C:start");
}

TEST_F(LifecycleTest, LifeCycleSequences) {
    // Each row: what happens before a frame, and what the recorder logs during that frame.
    Recorder* r = MakeRecorder("X");
    EXPECT_EQ(Joined(), "X:create X:enable");  // instantiated live: created and enabled at once
    Frames(1);
    EXPECT_EQ(Joined(), "X:start");

    struct Row {
        const char* what;
        std::function<void()> act;
        const char* logAfterAct;
        const char* logAfterFrame;
    };
    SceneObject* o = r->Owner();
    // The rows share one object and run in order, each from the state the row before left:
    // "deactivate again" logs nothing because the object is already inactive. The destroy row has
    // to stay last, since o and r are gone after its frame.
    const Row rows[] = {
        {"deactivate", [&] { o->SetActive(false); }, "X:disable", ""},
        {"deactivate again", [&] { o->SetActive(false); }, "", ""},
        {"reactivate: no second create or start", [&] { o->SetActive(true); }, "X:enable", ""},
        {"disable behaviour", [&] { r->SetEnabled(false); }, "X:disable", ""},
        {"enable behaviour", [&] { r->SetEnabled(true); }, "X:enable", ""},
        {"destroy: deferred to frame end", [&] { Destroy(o); }, "", "X:disable X:destroy"},
    };
    for (const Row& row : rows) {
        row.act();
        // Read before the frame runs, to tell immediate calls from deferred ones. Destroy logs ""
        // here and "X:disable X:destroy" only after the frame.
        EXPECT_EQ(Joined(), row.logAfterAct) << row.what;
        Frames(1);
        EXPECT_EQ(Joined(), row.logAfterFrame) << row.what;
    }
}

TEST_F(LifecycleTest, InactiveParentDelaysCreationAndDisabledBehaviourIsCreatedOnly) {
    auto* parent = SceneObject::Create("P");
    parent->SetActive(false);
    auto* child = SceneObject::Create("C", parent->GetTransform());
    child->AddComponent<Recorder>("C");
    EXPECT_EQ(Joined(), "");
    EXPECT_FALSE(child->ActiveInHierarchy());

    auto* d = SceneObject::Create("D");
    // The raw pointer allows the behaviour to be disabled before it is attached. Nothing owns it
    // until it is wrapped again for AttachComponent.
    auto* rec = std::make_unique<Recorder>("D").release();
    rec->SetEnabled(false);  // before it is attached: no engine call involved
    d->AttachComponent(std::unique_ptr<Component>(rec));
    EXPECT_EQ(Joined(), "D:create");

    parent->SetActive(true);
    EXPECT_EQ(Joined(), "C:create C:enable");
    Frames(1);
    // D is missing here because it was never enabled: it got its create and nothing more.
    EXPECT_EQ(Joined(), "C:start");
}

TEST_F(LifecycleTest, InstantiatedDuringFrameStartsNextFrame) {
    struct Spawner : Behaviour {
        bool done = false;
        void OnUpdate() override {
            if (done) return;
            done = true;
            // N logs its updates, so an update in the very frame that made it would show up in the
            // first check.
            SceneObject::Create("N")->AddComponent<Recorder>("N", true);
        }
    };
    SceneObject::Create("S")->AddComponent<Spawner>();
    Frames(1);  // Spawner starts and updates, creating N
    EXPECT_EQ(Joined(), "N:create N:enable");
    Frames(1);
    EXPECT_EQ(Joined(), "N:start N:update N:late");
}

TEST_F(LifecycleTest, OneFrameRunsItsPhasesInOrder) {
    // Starts a routine and a zero-delay Invoke from OnStart. Neither logs in that first frame: the
    // routine first waits for NextFrame, and the Invoke fires in the second frame, after the
    // update and the routine.
    struct Probe : Recorder {
        Probe() : Recorder("P", true) {}
        void OnStart() override {
            Put("start");
            StartRoutine(Wait());
            Invoke("inv", 0.0f, [this] { Put("invoke"); });
        }
        Routine Wait() {
            co_await NextFrame{};
            Put("routine");
            co_await EndOfFrame{};
            Put("endOfFrame");
        }
    };
    engine_->AddHook(Phase::Input, [] { CallLog().push_back("input"); });
    engine_->AddHook(Phase::PhysicsStep, [] { CallLog().push_back("simulate"); });
    engine_->AddHook(Phase::Tweens, [] { CallLog().push_back("tweens"); });
    engine_->AddHook(Phase::Draw, [] { CallLog().push_back("draw"); });
    auto* p = SceneObject::Create("P")->AddComponent<Probe>();
    // Drops the create and enable entries logged when the probe was added.
    Joined();
    Frames(1, 0.02f);
    // The physics step runs before P has started, so there is a "simulate" but no "P:fixed" until
    // the next frame.
    EXPECT_EQ(Joined(), "input simulate P:start P:update tweens P:late draw");
    Frames(1, 0.02f);
    EXPECT_EQ(Joined(),
              "input P:fixed simulate P:update P:routine P:invoke tweens P:late draw P:endOfFrame");
    Destroy(p->Owner());
    Frames(1, 0.0f);
    // A frame of zero length runs no physics step, yet update and late update still come. The
    // destroy asked for before the frame takes effect after draw.
    EXPECT_EQ(Joined(), "input P:update tweens P:late draw P:disable P:destroy");
}

TEST_F(LifecycleTest, DestroyInsideUpdateKeepsDispatchSafeAndRefsGoNull) {
    std::vector<Ref<SceneObject>> objs;
    struct Killer : Behaviour {
        std::vector<Ref<SceneObject>>* victims;
        void OnUpdate() override {
            for (auto& v : *victims) Destroy(v.Get());
        }
    };
    for (int i = 0; i < 5; ++i) {
        std::string name = "V";  // appended, not "V" + ...: GCC 12 warns falsely on the latter
        name += std::to_string(i);
        objs.push_back(MakeRecorder(name)->Owner());
    }
    auto* k = SceneObject::Create("K")->AddComponent<Killer>();
    // Must be set before the first frame, because OnUpdate reads the pointer without a check.
    k->victims = &objs;
    Frames(1);
    for (auto& v : objs) EXPECT_FALSE(v) << "destroyed objects read as null after the frame";
    // The five victims are gone and only K is left.
    EXPECT_EQ(engine_->ObjectCount(), 1u);
}

// A behaviour gets exactly the per-frame calls it overrides, and keeps getting them when the
// dispatch list is compacted under it and when it is disabled and enabled again.
TEST_F(LifecycleTest, PerFrameCallsGoToTheBehavioursThatOverrideThem) {
    struct LateOnly : Behaviour {
        void OnLateUpdate() override { CallLog().push_back("L:late"); }
    };
    struct UpdateOnly : Behaviour {
        void OnUpdate() override { CallLog().push_back("U:update"); }
    };
    SceneObject* first = MakeRecorder("F", nullptr, true)->Owner();  // destroyed later: the others move up
    SceneObject::Create("L")->AddComponent<LateOnly>();
    auto* u = SceneObject::Create("U")->AddComponent<UpdateOnly>();
    SceneObject::Create("Idle")->AddComponent<Behaviour>();
    Frames(1, 0.02f);
    Joined();
    const auto frame = [&] {
        Frames(1, 0.02f);
        return Joined();
    };
    // All updates come before any late update, and the plain Behaviour on "Idle" adds nothing.
    EXPECT_EQ(frame(), "F:fixed F:update U:update F:late L:late");
    Destroy(first);
    Frames(1, 0.02f);
    // Throws away what F logged in its last frame, so the next check sees only the behaviours that
    // are left.
    Joined();
    EXPECT_EQ(frame(), "U:update L:late");
    u->SetEnabled(false);
    EXPECT_EQ(frame(), "L:late");
    u->SetEnabled(true);
    EXPECT_EQ(frame(), "U:update L:late");
}

}  // namespace
