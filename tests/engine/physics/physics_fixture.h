// Shared set-up for the physics tests: an engine, a physics world, shape makers and a behaviour
// that records the contact calls it gets.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace physics_test {

using namespace engine;

// None means no RigidBody at all; Kinematic and Dynamic both get one and differ just in
// isKinematic.
enum class Body { None, Kinematic, Dynamic };

// Records "enter Other", "stay Other", "exit Other", "collide Other" with the step number.
class Recorder : public Behaviour {
public:
    struct Entry {
        int step;
        std::string what;
    };
    std::vector<Entry> log;
    // Points at the fixture's step counter, so an entry gets the number current when the call
    // arrives; while it is null, entries are logged as step 0.
    int* step = nullptr;
    Collision lastCollision;
    // Runs after the entry is in the log, so a test can change the world from inside the callback
    // and still find the call recorded.
    std::function<void(Collider&)> onEnter;

    void OnTriggerEnter(Collider& o) override {
        Add("enter", o);
        if (onEnter) onEnter(o);
    }
    void OnTriggerStay(Collider& o) override { Add("stay", o); }
    void OnTriggerExit(Collider& o) override { Add("exit", o); }
    void OnCollisionEnter(const Collision& c) override {
        Add("collide", *c.collider);
        lastCollision = c;
    }

    // The calls with runs of the same call folded: "enter B, stay B, exit B".
    std::string Pattern() const {
        std::string out;
        std::string last;
        for (const Entry& e : log) {
            // Only neighbours are folded: "stay A, stay B, stay A" keeps all three, while "stay A,
            // stay A" becomes one.
            if (e.what == last) continue;
            if (!out.empty()) out += ", ";
            out += e.what;
            last = e.what;
        }
        return out;
    }
    // Matches the whole text, kind and object name, so objects that share a name are counted
    // together.
    int Count(const std::string& what) const {
        int n = 0;
        for (const Entry& e : log) n += e.what == what;
        return n;
    }

private:
    void Add(const char* kind, Collider& o) {
        log.push_back({step ? *step : 0, std::string(kind) + " " + o.Owner()->Name()});
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    Engine engine;
    Physics physics;
    int step = 0;

    // The position and layer are set before any component is added. The shape makers pass
    // Body::None here and call AddBody themselves, so that the body comes after the collider.
    SceneObject* Object(const std::string& name, const glm::vec3& pos, Body body, int layer = 0) {
        SceneObject* o = SceneObject::Create(name);
        o->GetTransform()->SetPosition(pos);
        o->SetLayer(layer);
        if (body != Body::None) {
            auto* rb = o->AddComponent<RigidBody>();
            rb->isKinematic = body == Body::Kinematic;
            rb->useGravity = false;
        }
        o->AddComponent<Recorder>()->step = &step;
        return o;
    }
    SceneObject* Box(const std::string& name, const glm::vec3& pos, const glm::vec3& size,
                     bool trigger, Body body = Body::None, int layer = 0) {
        SceneObject* o = Object(name, pos, Body::None, layer);
        auto* c = o->AddComponent<BoxCollider>();
        // The collider is already attached when its size is set, so a test that queries before the
        // next step has to call SyncTransforms first.
        c->size = size;
        c->isTrigger = trigger;
        AddBody(o, body);
        return o;
    }
    SceneObject* Sphere(const std::string& name, const glm::vec3& pos, float r, bool trigger,
                        Body body = Body::None, int layer = 0) {
        SceneObject* o = Object(name, pos, Body::None, layer);
        auto* c = o->AddComponent<SphereCollider>();
        c->radius = r;
        c->isTrigger = trigger;
        AddBody(o, body);
        return o;
    }
    SceneObject* Capsule(const std::string& name, const glm::vec3& pos, float r, float h,
                         bool trigger, Body body = Body::None, int layer = 0) {
        SceneObject* o = Object(name, pos, Body::None, layer);
        auto* c = o->AddComponent<CapsuleCollider>();
        c->radius = r;
        // The height includes both round ends: at y = 1 with h = 1.6 the top is at 1 + 0.8 = 1.8.
        c->height = h;
        c->isTrigger = trigger;
        AddBody(o, body);
        return o;
    }
    static void AddBody(SceneObject* o, Body body) {
        if (body == Body::None) return;
        auto* rb = o->AddComponent<RigidBody>();
        rb->isKinematic = body == Body::Kinematic;
        // Gravity starts switched off, so a test that wants a fall must set useGravity itself.
        rb->useGravity = false;
    }
    // Also while the object is being destroyed (GetComponent skips those).
    static Recorder& Rec(SceneObject* o) {
        for (const auto& c : o->Components()) {
            if (auto* r = dynamic_cast<Recorder*>(c.get())) return *r;
        }
        throw std::runtime_error("no recorder");
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            // Counted up before the world steps, so contact calls made during the first step are
            // logged as step 1. At 0.02 s a step, Steps(50) is one second.
            ++step;
            physics.Step(0.02f);
        }
    }
};

}  // namespace physics_test
