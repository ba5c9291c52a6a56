// engine/physics — a rigid body: makes the colliders of its object move under the simulation
// (dynamic) or follow the transform while counting as a body for contacts (kinematic).
//
// A dynamic body is simulated through the first enabled collider on its own object; its
// transform is written once per physics step. Other colliders on the object and colliders on
// descendants without a body of their own are attached to it: they follow their transforms and
// report contacts as parts of this body. A kinematic body (or a dynamic one whose transform
// game code sets) follows its transform at every step; setting a dynamic body's transform
// teleports it and keeps its velocity. A body without any collider does nothing.
//
// A dynamic body frozen in height and in every rotation, whose collider is a sphere or an upright
// capsule (a crowd's unit), only slides on the ground: a solver of the engine's own moves it (much
// cheaper than a full simulation for hundreds of them). It behaves as any dynamic body does, in
// the ground plane: it is pushed out of what it overlaps, stopped by solids (also when fast),
// shares impacts with free bodies by mass, sleeps after two seconds at rest. Changing its
// freezes, kind or shape moves it to the full simulation and back, velocity and forces kept.
//
// The public fields may be written at any time; the world applies them at the next physics step.
// Forces added between steps are applied at the next step.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"

namespace engine {

namespace physics_detail {
class World;
struct ColliderProxy;
}  // namespace physics_detail

enum class ForceMode {
    Force,           // mass × distance / time², applied over the next step
    Acceleration,    // distance / time², applied over the next step, mass ignored
    Impulse,         // mass × distance / time, applied at once
    VelocityChange,  // distance / time, applied at once, mass ignored
};

// Bit flags for RigidBody::constraints: axes the simulation must not move or turn about.
namespace RigidBodyConstraints {
constexpr uint32_t None = 0;
constexpr uint32_t FreezePositionX = 1u << 1;
constexpr uint32_t FreezePositionY = 1u << 2;
constexpr uint32_t FreezePositionZ = 1u << 3;
constexpr uint32_t FreezeRotationX = 1u << 4;
constexpr uint32_t FreezeRotationY = 1u << 5;
constexpr uint32_t FreezeRotationZ = 1u << 6;
constexpr uint32_t FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
constexpr uint32_t FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
constexpr uint32_t FreezeAll = FreezePosition | FreezeRotation;
}  // namespace RigidBodyConstraints

class RigidBody final : public Behaviour {
public:
    ~RigidBody() override;

    float mass = 1.0f;          // > 0; smaller values are taken as 0.0001
    float drag = 0.0f;          // linear damping per second
    float angularDrag = 0.05f;  // angular damping per second
    bool useGravity = true;
    bool isKinematic = false;
    uint32_t constraints = RigidBodyConstraints::None;

    // Linear velocity in units per second and angular velocity in radians per second (world).
    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 AngularVelocity() const;
    void SetAngularVelocity(const glm::vec3& w);

    // Ignored by kinematic bodies. Wakes a sleeping body.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    // A body at rest for a while sleeps (no simulation cost) until something touches or pushes it.
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;

private:
    friend class physics_detail::World;
    friend struct physics_detail::ColliderProxy;
    physics_detail::ColliderProxy* primary_ = nullptr;  // the collider that carries the simulation
    glm::vec3 velocity_{0.0f};         // kept while there is no simulated collider
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 force_{0.0f};  // added since the last step, for a body our own solver moves
    bool sleeping_ = false;
    bool saidNonFinite_ = false;  // a NaN or infinite value was refused and reported
};

}  // namespace engine
