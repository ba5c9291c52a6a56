// engine/physics — the physics world: simulation step, contacts, queries, gravity and layers.
//
// Made by the application (or a test) after the Engine, and destroyed before it or after it:
// one at a time. It hooks itself into the engine's PhysicsStep phase and then, at every fixed
// step (Time::FixedStep(); none while the time scale is 0), in this order:
//   1. takes up what game code changed: collider fields, layers, enabled flags, transforms
//      (bodies follow transforms; dynamic bodies are teleported when their transform was set);
//   2. simulates dynamic bodies with Bullet (skipped while there are none);
//   3. writes dynamic bodies back to their transforms;
//   4. finds touching pairs (triggers: exact shape tests on our own trees; solids: Bullet's
//      contact manifolds) and dispatches enter / stay / exit calls (see collider.h for which
//      pairs report).
// Queries (and the character controller's sweeps) see colliders where the last physics step
// left them, as a general-purpose engine does by default: walking every collider on each query
// would cost more than the query. Colliders enabled, disabled or destroyed since then are
// already in or out; call SyncTransforms() first when a query must see transforms set since.
//
// Layers are 0–31; a layer mask has bit i set for layer i (mask 8192 = layer 13). All layers
// collide with all by default; IgnoreLayerCollision turns pairs off for contacts and for the
// character controller (queries take their own mask).
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/physics/raycast_hit.h"

namespace engine {

class Collider;
namespace physics_detail {
class World;
}

enum class QueryTriggers { Collide, Ignore };

struct PhysicsStepStats {
    int colliders = 0;       // in the world
    int movedColliders = 0;  // whose pose was updated this step
    int dynamicBodies = 0;
    int candidatePairs = 0;  // leaf pairs the trees proposed for a trigger test
    int triggerPairs = 0;    // touching pairs that report trigger calls
    int collisionPairs = 0;  // touching solid pairs with a dynamic body
    int enters = 0, exits = 0;
    bool simulated = false;  // Bullet's dynamics ran
    // Where the step's time went, in microseconds.
    float syncMicros = 0;      // fields, transforms, trees
    float simulateMicros = 0;  // Bullet and write-back
    float pairsMicros = 0;     // finding touching pairs
    float dispatchMicros = 0;  // enter / stay / exit calls
};

class Physics {
public:
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    static bool Exists();

    // The nearest collider hit by the ray from `origin` along `direction` (need not be unit
    // length) within `maxDistance`, among layers in `layerMask`. A ray starting inside a collider
    // does not hit that collider. A longer ray than 100 000 units (kInfinity among them) is cast
    // that far: in floats, hits further out would be meaningless anyway.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                        uint32_t layerMask, RaycastHit& hit,
                        QueryTriggers triggers = QueryTriggers::Collide);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction,
                        float maxDistance = kInfinity, uint32_t layerMask = kAllLayers);

    // Colliders touching or inside the sphere. The second form fills `out` (cleared first) and
    // returns the count, so a caller that keeps the vector allocates nothing.
    static std::vector<Collider*> OverlapSphere(const glm::vec3& centre, float radius,
                                                uint32_t layerMask = kAllLayers,
                                                QueryTriggers triggers = QueryTriggers::Collide);
    static int OverlapSphere(const glm::vec3& centre, float radius, std::vector<Collider*>& out,
                             uint32_t layerMask = kAllLayers,
                             QueryTriggers triggers = QueryTriggers::Collide);

    // Takes up every transform and collider field changed since the last step, now.
    static void SyncTransforms();

    static glm::vec3 Gravity();
    static void SetGravity(const glm::vec3& g);  // default (0, -9.81, 0)

    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // Runs one physics step of `dt` seconds now (the engine hook calls it; benches and tests may
    // call it directly instead of running frames).
    void Step(float dt);
    const PhysicsStepStats& LastStepStats() const;

    physics_detail::World& Internal() { return *world_; }

private:
    std::unique_ptr<physics_detail::World> world_;
    int hookId_ = 0;
};

}  // namespace engine
