/*
 * Puts a small public face on the physics world. A Physics object owns one World and has the
 * engine step it in the PhysicsStep phase; Step and LastStepStats use that owned world. The static
 * calls go to World::Current() instead, so they need no Physics object at hand. Without a current
 * world, queries find nothing, setters do nothing and Gravity returns the default.
 */
#include "engine/physics/physics.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using physics_detail::World;

Physics::Physics() : world_(std::make_unique<World>()) {
    // Without an engine `hookId_` stays 0, which the destructor takes to mean that there is no
    // hook to remove.
    if (Engine::Exists()) {
        hookId_ = Engine::Get().AddHook(Phase::PhysicsStep, [this] { Step(Time::FixedStep()); });
    } else {
        log::Warn("physics world made without an engine: it steps only when told to");
    }
}

Physics::~Physics() {
    // The hook captures `this`, so it has to go before the world does. The engine may already have
    // been destroyed.
    if (hookId_ && Engine::Exists()) Engine::Get().RemoveHook(hookId_);
    world_.reset();
}

bool Physics::Exists() { return World::Current() != nullptr; }

void Physics::Step(float dt) { world_->Step(dt); }

const PhysicsStepStats& Physics::LastStepStats() const { return world_->Stats(); }

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      uint32_t layerMask, RaycastHit& hit, QueryTriggers triggers) {
    World* w = World::Current();
    return w && w->Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      uint32_t layerMask) {
    RaycastHit hit;
    return Raycast(origin, direction, maxDistance, layerMask, hit);
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& centre, float radius,
                                              uint32_t layerMask, QueryTriggers triggers) {
    std::vector<Collider*> out;
    OverlapSphere(centre, radius, out, layerMask, triggers);
    return out;
}

int Physics::OverlapSphere(const glm::vec3& centre, float radius, std::vector<Collider*>& out,
                           uint32_t layerMask, QueryTriggers triggers) {
    World* w = World::Current();
    if (!w) {
        // Empties the caller's reused vector, so results of an earlier query are not taken for new
        // ones.
        out.clear();
        return 0;
    }
    return w->OverlapSphere(centre, radius, out, layerMask, triggers);
}

void Physics::SyncTransforms() {
    if (World* w = World::Current()) w->SyncPoses();
}

glm::vec3 Physics::Gravity() {
    World* w = World::Current();
    return w ? w->Gravity() : glm::vec3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(const glm::vec3& g) {
    if (World* w = World::Current()) w->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) {
        // Clamped, it would change the matrix of layers nobody named.
        log::Error("IgnoreLayerCollision({}, {}): layers are 0 to 31; nothing changed", layerA,
                   layerB);
        return;
    }
    if (World* w = World::Current()) w->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    World* w = World::Current();
    // The check comes before LayersCollide, which indexes a table of 32 masks and shifts by the
    // layer unchecked. A bad layer reads as "not ignored".
    if (!w || layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
    return !w->LayersCollide(layerA, layerB);
}

}  // namespace engine
