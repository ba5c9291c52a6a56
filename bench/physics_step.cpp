// Physics step and ray cast costs for a level's crowd scene, the same scene as a plain Bullet
// program we measure beside it (kept outside this repository; the comments below call it "the
// reference"): a crowd of kinematic capsules (radius 0.3) packed in a disc of radius 8
// running forward together, as many enemy capsules in 6 circles along the track, 40 static
// trigger boxes (gates, pickups, traps). One step = the engine's physics step with contact
// dispatch to a behaviour on every unit. Run pinned to one core:
//   taskset -c 2 build/release/bench_physics_step
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "alloc_counter.h"

namespace {

using namespace engine;

constexpr int kCrowdLayer = 8;
constexpr int kEnemyLayer = 9;
constexpr int kTriggerLayer = 10;
constexpr int kGroundLayer = 13;

// What a unit does with a contact here: count it (the game sorts it by tag).
class ContactCounter final : public Behaviour {
public:
    long enters = 0, stays = 0, exits = 0;
    void OnTriggerEnter(Collider& other) override { enters += other.Owner()->CompareTag("Gate"); }
    void OnTriggerStay(Collider&) override { ++stays; }
    void OnTriggerExit(Collider&) override { ++exits; }
};

struct Scene {
    Engine engine;
    Physics physics;
    SceneObject* crowd = nullptr;
    std::vector<ContactCounter*> counters;
    float z = 0.0f;

    static SceneObject* Capsule(const char* name, Transform* parent, glm::vec3 p, bool trigger,
                                int layer) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->GetTransform()->SetLocalPosition(p);
        o->SetLayer(layer);
        o->SetTag(trigger ? "Enermy" : "Player");
        auto* rb = o->AddComponent<RigidBody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        auto* c = o->AddComponent<CapsuleCollider>();
        c->radius = 0.3f;
        c->height = 1.6f;  // the reference's Bullet capsule: 1.0 between the cap centres
        c->isTrigger = trigger;
        return o;
    }

    // `sameDensity`: the disc and the enemy circles grow with the unit count (as the game's crowd
    // radius does) instead of packing more units into the 300-unit sizes.
    explicit Scene(int units, bool withGround = false, bool sameDensity = false) {
        const float grow = sameDensity ? std::sqrt(units / 300.0f) : 1.0f;
        log::SetDevEnabled(false);
        // The same pairs as the reference's collision masks: crowd against enemies and
        // triggers, nothing else.
        Physics::IgnoreLayerCollision(kCrowdLayer, kCrowdLayer);
        Physics::IgnoreLayerCollision(kEnemyLayer, kEnemyLayer);
        Physics::IgnoreLayerCollision(kEnemyLayer, kTriggerLayer);
        Physics::IgnoreLayerCollision(kTriggerLayer, kTriggerLayer);
        crowd = SceneObject::Create("Crowd");
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int i = 0; i < units; ++i) {
            float x, y;
            do {
                x = u(rng);
                y = u(rng);
            } while (x * x + y * y > 1);
            SceneObject* unit = Capsule("Unit", crowd->GetTransform(), {x * 8 * grow, 1, y * 8 * grow}, false,
                                        kCrowdLayer);
            counters.push_back(unit->AddComponent<ContactCounter>());
        }
        for (int c = 0; c < 6; ++c) {
            for (int i = 0; i < units / 6; ++i) {
                const float a = i * 2.399963f;
                const float r = 3 * grow * std::sqrt((i + 0.5f) / (units / 6));
                Capsule("Enemy", nullptr, {r * std::cos(a), 1, 40 + c * 30 + r * std::sin(a)}, true,
                        kEnemyLayer);
            }
        }
        for (int i = 0; i < 40; ++i) {
            SceneObject* gate = SceneObject::Create("Gate");
            gate->SetTag("Gate");
            gate->SetLayer(kTriggerLayer);
            gate->GetTransform()->SetPosition({(i % 3 - 1) * 5.0f, 1, 10 + i * 5.0f});
            auto* box = gate->AddComponent<BoxCollider>();
            box->size = {6, 2, 1};
            box->isTrigger = true;
        }
        if (withGround) {
            SceneObject* ground = SceneObject::Create("Ground");
            ground->SetLayer(kGroundLayer);
            ground->GetTransform()->SetPosition({0, -0.5f, 100});
            ground->AddComponent<BoxCollider>()->size = {20, 1, 400};
        }
    }

    // The crowd runs the 200-unit track again and again, like the reference.
    void Move(float dt) {
        z += 20 * dt;
        if (z > 200) z -= 200;
        crowd->GetTransform()->SetLocalPosition({0, 0, z});
    }
    void Step(float dt) {
        Move(dt);
        physics.Step(dt);
    }

    long Enters() const {
        long n = 0;
        for (const ContactCounter* c : counters) n += c->enters;
        return n;
    }
};

void BM_CrowdStep(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)), false, state.range(1) != 0);
    for (int i = 0; i < 50; ++i) s.Step(0.02f);  // settle the trees
    long allocations = 0, steps = 0, pairs = 0, candidates = 0, unitEnters = 0;
    double sync = 0, find = 0, dispatch = 0;
    long moveAllocations = 0;
    for (auto _ : state) {
        const long a0 = bench::AllocationCount();
        s.Move(0.02f);
        const long a1 = bench::AllocationCount();
        s.physics.Step(0.02f);
        moveAllocations += a1 - a0;
        allocations += bench::AllocationCount() - a1;
        const PhysicsStepStats& st = s.physics.LastStepStats();
        pairs += st.triggerPairs;
        candidates += st.candidatePairs;
        unitEnters += st.enters;
        sync += st.syncMicros;
        find += st.pairsMicros;
        dispatch += st.dispatchMicros;
        ++steps;
    }
    state.counters["us_sync"] = sync / steps;
    state.counters["us_pairs"] = find / steps;
    state.counters["us_dispatch"] = dispatch / steps;
    state.counters["enters_per_step"] = static_cast<double>(unitEnters) / steps;
    state.counters["touching_pairs"] = static_cast<double>(pairs) / steps;
    state.counters["candidate_pairs"] = static_cast<double>(candidates) / steps;
    // Heap allocations of the physics step itself, and of moving the crowd's parent (the
    // transform hierarchy's own bookkeeping), per step.
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
    state.counters["allocs_per_move"] = static_cast<double>(moveAllocations) / steps;
}
// Second argument 0: the reference's scene (more units in the same disc); 1: the same density.
BENCHMARK(BM_CrowdStep)
    ->ArgsProduct({{100, 200, 300, 600}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The same step while a free body (a dropped weapon) is simulated in the middle of the crowd:
// the units around it must then be in Bullet's world as well, moved every step.
void BM_CrowdStepWithAFreeBody(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    SceneObject* weapon = SceneObject::Create("Weapon");
    weapon->AddComponent<SphereCollider>()->radius = 0.2f;
    auto* rb = weapon->AddComponent<RigidBody>();
    rb->useGravity = false;
    for (int i = 0; i < 50; ++i) s.Step(0.02f);
    double simulate = 0;
    long steps = 0;
    for (auto _ : state) {
        s.Move(0.02f);
        weapon->GetTransform()->SetPosition({0.1f, 1.2f, s.z});
        rb->SetVelocity({0, 0, 20});
        s.physics.Step(0.02f);
        simulate += s.physics.LastStepStats().simulateMicros;
        ++steps;
    }
    state.counters["us_simulate"] = simulate / steps;
}
BENCHMARK(BM_CrowdStepWithAFreeBody)->Arg(100)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

// The crowd's ground rays: 3 rays straight down (front, centre, back of the disc), length 12,
// against layer 13, for 60 steps of the run. One iteration is the batch of 180 rays.
void BM_RaycastBatch(benchmark::State& state) {
    Scene s(300, true);
    for (int i = 0; i < 5; ++i) s.Step(0.02f);
    long hits = 0;
    for (auto _ : state) {
        for (int step = 0; step < 60; ++step) {
            const float z = step * 0.4f;
            for (float dz : {8.0f, 0.0f, -8.0f}) {
                RaycastHit hit;
                hits += Physics::Raycast({0, 10, z + dz}, {0, -1, 0}, 12, 1u << kGroundLayer, hit);
            }
        }
    }
    state.counters["hits_per_batch"] = static_cast<double>(hits) / state.iterations();
    state.counters["rays"] = benchmark::Counter(180.0 * state.iterations(),
                                                benchmark::Counter::kIsRate |
                                                    benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaycastBatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
