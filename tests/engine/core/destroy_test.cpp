// Destruction while callbacks rework the tree being destroyed: nothing is left half-destroyed,
// and every behaviour that got OnCreate / OnEnable gets OnDestroy / OnDisable.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/log_capture.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// Every life-cycle call of every Hooked, to check the calls pair up.
struct Ledger {
    int creates = 0, enables = 0, disables = 0, destroys = 0;
};
Ledger g_ledger;

struct Hooked : Behaviour {
    Hooked() = default;
    explicit Hooked(std::function<void(Hooked*)> c, std::function<void(Hooked*)> d = {})
        : onCreate(std::move(c)), onDestroy(std::move(d)) {}
    std::function<void(Hooked*)> onCreate, onDestroy, onDisable, onUpdate;
    int updates = 0;
    void OnCreate() override {
        ++g_ledger.creates;
        if (onCreate) onCreate(this);
    }
    void OnEnable() override { ++g_ledger.enables; }
    void OnUpdate() override {
        ++updates;
        if (onUpdate) onUpdate(this);
    }
    void OnDisable() override {
        ++g_ledger.disables;
        if (onDisable) onDisable(this);
    }
    void OnDestroy() override {
        ++g_ledger.destroys;
        if (onDestroy) onDestroy(this);
    }
};
struct Plain : Behaviour {};

class DestroyTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_ledger = {};
    }
    // Every object the engine holds hangs in a loaded scene and none is half-destroyed.
    void ExpectNoZombies(const std::string& what) {
        size_t reachable = 0;
        std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
            ++reachable;
            EXPECT_FALSE(o->IsDestroying()) << what << ": " << ObjectPath(*o);
            for (Transform* k : o->GetTransform()->Children()) walk(k->Owner());
        };
        for (SceneObject* r : SceneManager::ActiveScene()->Roots()) walk(r);
        for (SceneObject* r : SceneManager::PersistentScene()->Roots()) walk(r);
        EXPECT_EQ(reachable, engine_->ObjectCount()) << what;
    }
    // After shutdown every call has its pair and nothing is left.
    void ExpectBalancedAfterShutdown(const std::string& what) {
        engine_->Shutdown();
        EXPECT_EQ(g_ledger.creates, g_ledger.destroys) << what;
        EXPECT_EQ(g_ledger.enables, g_ledger.disables) << what;
        EXPECT_EQ(LiveObjectCount(), 0u) << what;
    }
};

// A component added while its object dies goes with it without calls, whichever way the
// object dies (the frame's destroys, a scene unload and shutdown share the code).
TEST_F(DestroyTest, ComponentsAddedToADyingObjectGoWithIt) {
    const auto addMany = [](Hooked* s) {
        for (int i = 0; i < 8; ++i) s->Owner()->AddComponent<Plain>();
        s->Owner()->AddComponent<Hooked>();
    };
    SceneManager::RegisterBuilder("DestroyTestEmpty", [](Scene&) {});
    struct Case {
        const char* name;
        bool inDisable;
        std::function<void(SceneObject*)> kill;
    } cases[] = {
        {"Destroy, in OnDestroy", false, [](SceneObject* o) { Destroy(o); }},
        {"Destroy, in OnDisable", true, [](SceneObject* o) { Destroy(o); }},
        {"scene unload, in OnDestroy", false,
         [](SceneObject*) { SceneManager::LoadScene("DestroyTestEmpty"); }},
        {"shutdown, in OnDisable", true, [this](SceneObject*) { engine_->Shutdown(); }},
    };
    for (const Case& c : cases) {
        auto* o = SceneObject::Create("O");
        auto* h = o->AddComponent<Hooked>();
        (c.inDisable ? h->onDisable : h->onDestroy) = addMany;
        o->AddComponent<Hooked>();
        Frames(1);
        c.kill(o);
        Frames(1);
        EXPECT_EQ(SceneObject::FindIncludingInactive("O"), nullptr) << c.name;
        EXPECT_EQ(g_ledger.creates, 2) << c.name << ": the added one got no OnCreate";
        ExpectBalancedAfterShutdown(c.name);
        TearDown();  // a fresh engine for the next case
        SetUp();
    }
}

// During a scene unload one root's OnDestroy reworks another root of the same scene.
TEST_F(DestroyTest, AnUnloadSurvivesOneRootReworkingAnother) {
    struct Case {
        const char* name;
        std::function<void(SceneObject* a, SceneObject* b)> act;
        bool refused;
    } cases[] = {
        {"puts it under itself", [](SceneObject* a, SceneObject* b) {
             b->GetTransform()->SetParent(a->GetTransform());
         }, true},
        {"deletes it at once", [this](SceneObject*, SceneObject* b) { engine_->DestroyImmediate(b); },
         false},
        {"destroys it", [](SceneObject*, SceneObject* b) { Destroy(b); }, false},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture logs;
        SceneManager::RegisterBuilder("DestroyTestS1", [&c](Scene&) {
            auto* a = SceneObject::Create("A");
            auto* b = SceneObject::Create("B");
            b->AddComponent<Hooked>();
            Ref<SceneObject> ra(a), rb(b);
            a->AddComponent<Hooked>()->onDestroy = [&c, ra, rb](Hooked*) {
                if (ra && rb) c.act(ra.Get(), rb.Get());
            };
        });
        SceneManager::RegisterBuilder("DestroyTestS2", [](Scene&) { SceneObject::Create("Z"); });
        SceneManager::LoadScene("DestroyTestS1");
        Frames(2);
        SceneManager::LoadScene("DestroyTestS2");
        Frames(2);
        EXPECT_EQ(g_ledger.destroys, 2) << c.name;
        EXPECT_EQ(engine_->ObjectCount(), 1u) << c.name << ": only Z is left";
        EXPECT_EQ(logs.Has(spdlog::level::err, "cannot put \"B\" under \"A\": that is being destroyed"),
                  c.refused)
            << c.name;
        ExpectBalancedAfterShutdown(c.name);
        TearDown();  // a fresh engine for the next case
        SetUp();
    }
}

// Destroy(parent) destroys the children it has at the end of the frame: a child taken out
// before then lives on, unless it was destroyed itself; one put under it goes with it. Once
// the destruction calls run the tree is fixed.
TEST_F(DestroyTest, ChildrenMovedBeforeTheEndOfTheFrame) {
    struct Case {
        const char* name;
        // Gets P (destroyed, with C under it), P's behaviour and C; returns the object to check.
        std::function<SceneObject*(SceneObject* p, Hooked* ph, SceneObject* c)> act;
        bool survives;
    } cases[] = {
        {"taken out to the root", [](SceneObject*, Hooked*, SceneObject* c) {
             c->GetTransform()->SetParent(nullptr);
             return c;
         }, true},
        {"taken out under a live object", [](SceneObject*, Hooked*, SceneObject* c) {
             c->GetTransform()->SetParent(SceneObject::Create("Other")->GetTransform());
             return c;
         }, true},
        {"taken out, but destroyed itself", [](SceneObject*, Hooked*, SceneObject* c) {
             Destroy(c);
             c->GetTransform()->SetParent(nullptr);
             return c;
         }, false},
        {"moved under another dying object", [](SceneObject*, Hooked*, SceneObject* c) {
             SceneObject* q = SceneObject::Create("Q");
             Destroy(q);
             c->GetTransform()->SetParent(q->GetTransform());
             return c;
         }, false},
        {"a live object put under the dying parent", [](SceneObject* p, Hooked*, SceneObject*) {
             SceneObject* x = SceneObject::Create("X");
             x->AddComponent<Hooked>();
             x->GetTransform()->SetParent(p->GetTransform());
             return x;
         }, false},
        {"made under the dying parent, then taken out", [](SceneObject* p, Hooked*, SceneObject*) {
             const int creates = g_ledger.creates;
             SceneObject* x = SceneObject::Create("X", p->GetTransform());
             x->AddComponent<Hooked>();
             EXPECT_EQ(g_ledger.creates, creates) << "no calls while it is being destroyed";
             x->GetTransform()->SetParent(nullptr);
             EXPECT_EQ(g_ledger.creates, creates + 1) << "created once saved";
             return x;
         }, true},
        {"taken out by the parent's OnDestroy: refused", [](SceneObject*, Hooked* ph, SceneObject* c) {
             Ref<SceneObject> rc(c);
             ph->onDestroy = [rc](Hooked*) {
                 rc->GetTransform()->SetParent(nullptr);
             };
             return c;
         }, false},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture logs;
        auto* p = SceneObject::Create("P");
        auto* ph = p->AddComponent<Hooked>();
        auto* child = SceneObject::Create("C", p->GetTransform());
        child->AddComponent<Hooked>();
        Frames(1);
        Ref<SceneObject> rp(p);
        Destroy(p);
        Ref<SceneObject> checked(c.act(p, ph, child));
        const std::string name = checked->Name();
        Frames(2);
        EXPECT_FALSE(rp) << c.name;
        ASSERT_EQ(static_cast<bool>(checked), c.survives) << c.name;
        ExpectNoZombies(c.name);
        if (c.survives) {
            EXPECT_EQ(SceneObject::Find(name), checked.Get()) << c.name;
            auto* h = checked->GetComponent<Hooked>();
            ASSERT_NE(h, nullptr) << c.name;
            const int updates = h->updates;
            Frames(1);
            EXPECT_EQ(h->updates, updates + 1) << c.name;
        }
        EXPECT_EQ(logs.Has(spdlog::level::err, "cannot move \"P/C\": it is being destroyed"),
                  std::string(c.name).find("refused") != std::string::npos)
            << c.name;
        ExpectBalancedAfterShutdown(c.name);
        TearDown();  // a fresh engine for the next case
        SetUp();
    }
}

// A subtree saved from its ancestor's destruction keeps what was destroyed on its own.
TEST_F(DestroyTest, WhatWasDestroyedItselfStaysDestroyedInASavedSubtree) {
    auto* r = SceneObject::Create("R");
    auto* p = SceneObject::Create("P", r->GetTransform());
    auto* c = SceneObject::Create("C", p->GetTransform());
    auto* g = SceneObject::Create("G", c->GetTransform());
    auto* kept = c->AddComponent<Hooked>();
    Ref<Component> dropped(c->AddComponent<Hooked>());
    g->AddComponent<Hooked>();
    Ref<SceneObject> rr(r), rg(g);
    Frames(1);
    Destroy(r);
    Destroy(dropped.Get());
    Destroy(g);
    p->GetTransform()->SetParent(nullptr);
    EXPECT_FALSE(p->IsDestroying());
    EXPECT_FALSE(kept->IsDestroying());
    EXPECT_TRUE(dropped->IsDestroying());
    EXPECT_TRUE(g->IsDestroying());
    Frames(1);
    EXPECT_FALSE(rr);
    EXPECT_FALSE(rg);
    EXPECT_FALSE(dropped);
    EXPECT_EQ(c->GetComponent<Hooked>(), kept);
    EXPECT_EQ(SceneObject::Find("C"), c);
    ExpectNoZombies("saved subtree");
    EXPECT_EQ(g_ledger.destroys, 2);
    ExpectBalancedAfterShutdown("saved subtree");
}

// Objects made by OnDestroy calls get a whole life or none at all.
TEST_F(DestroyTest, ObjectsMadeInOnDestroyGetAWholeLifeOrNone) {
    struct Case {
        const char* name;
        bool underTheDyingObject;
        bool byShutdown;
        bool buildsATree;  // as a template does: made at the root, then put under the first
    } cases[] = {
        {"under the dying object", true, false, false},
        {"at the root", false, false, false},
        {"under the dying object, at shutdown", true, true, false},
        {"at the root, at shutdown", false, true, false},
        {"a tree at the root, at shutdown", false, true, true},
    };
    for (const Case& c : cases) {
        testing_support::LogCapture logs;
        auto* o = SceneObject::Create("O");
        // Each one made makes another when it dies: only a bounded shutdown ends this.
        std::function<void(Hooked*)> spawn = [&](Hooked* s) {
            Transform* parent = c.underTheDyingObject ? s->GetTransform() : nullptr;
            SceneObject* k = SceneObject::Create("K", parent);
            k->AddComponent<Hooked>()->onDestroy = spawn;
            if (c.buildsATree) {
                SceneObject* part = SceneObject::Create("Part");
                part->AddComponent<Hooked>();
                part->GetTransform()->SetParent(k->GetTransform());
            }
        };
        o->AddComponent<Hooked>()->onDestroy = spawn;
        Frames(1);
        if (!c.byShutdown) {
            Destroy(o);
            Frames(1);
            ExpectNoZombies(c.name);
            EXPECT_EQ(SceneObject::Find("K") != nullptr, !c.underTheDyingObject) << c.name;
        }
        ExpectBalancedAfterShutdown(c.name);
        EXPECT_TRUE(logs.Errors().empty()) << c.name;
        TearDown();  // a fresh engine for the next case
        SetUp();
    }
}

TEST_F(DestroyTest, ADelayedDestroyOutlivesTheDestructionOfEveryPersistentObject) {
    auto* a = SceneObject::Create("A");
    Ref<SceneObject> ra(a);
    Destroy(a, 0.1f);
    auto* keep = SceneObject::Create("Keep");
    DontDestroyOnLoad(keep);
    Frames(1);
    for (SceneObject* r : SceneManager::PersistentScene()->Roots()) Destroy(r);
    auto* b = SceneObject::Create("B");
    Ref<SceneObject> rb(b);
    Destroy(b, 0.1f);
    Frames(1);
    EXPECT_TRUE(ra);
    EXPECT_TRUE(rb);
    Frames(6);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_EQ(engine_->ObjectCount(), 0u);
}

}  // namespace
