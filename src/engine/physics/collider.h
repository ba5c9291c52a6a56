// engine/physics — the base of every collider: a shape on a scene object that takes part in
// contacts and queries.
//
// A collider is a Behaviour: it joins the physics world when it is enabled and its object is
// active in the hierarchy, and leaves it (ending its contacts without further calls) when it is
// disabled, its object deactivated or destroyed. Its public fields may be written at any time;
// the world picks the changes up at the next physics step (or Physics::SyncTransforms()). Its
// place is its object's transform: moving the transform moves the collider (a "kinematic"
// follow), except for the collider that carries a dynamic RigidBody, whose transform the
// simulation writes. A solid meant to push free bodies as it moves (a door, a moving platform)
// carries a kinematic RigidBody: one without a body wakes what rests on it when it starts to
// move, but then slides through sleeping bodies it runs into, as in general-purpose engines.
//
// Which pairs report contacts (both colliders enabled, on layers that collide, not on the same
// object or rigid body):
//   * trigger enter / stay / exit, to behaviours of both objects: at least one collider is a
//     trigger AND at least one of the two has a rigid body (kinematic counts) or is a character
//     controller. So a static trigger box reports a moving kinematic unit; two colliders without
//     rigid bodies never report, whatever they are.
//   * collision enter, to behaviours of both objects: neither is a trigger AND at least one
//     has a dynamic (non-kinematic) rigid body. Kinematic against kinematic or static reports
//     nothing; a character controller against solids reports nothing.
// Calls go to every behaviour of the collider's object (and of the rigid body's object when the
// body sits on an ancestor), enabled or not, as long as the object is active. A call may
// deactivate or destroy anything: later calls of the same step skip what is gone.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"

namespace engine {

class RigidBody;
namespace physics_detail {
struct ColliderProxy;
class World;
}  // namespace physics_detail

class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger = false;
    glm::vec3 center{0.0f};  // in the object's local space

    // The rigid body this collider moves with (on its object or an ancestor), or null.
    RigidBody* AttachedRigidBody() const;
    // True while the collider is part of the physics world.
    bool InWorld() const;
    // World-space bounds as of the last physics step or query (zero when not in the world).
    glm::vec3 BoundsMin() const;
    glm::vec3 BoundsMax() const;

    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;

    // The shape in the collider's own terms, before the transform's scale; for the world.
    struct ShapeParams {
        int kind = 0;  // 0 box, 1 sphere, 2 capsule
        glm::vec3 size{1.0f};
        float radius = 0.5f;
        float height = 2.0f;
        int direction = 1;  // capsule axis: 0 x, 1 y, 2 z
        bool character = false;
        bool operator==(const ShapeParams&) const = default;
    };
    virtual ShapeParams Shape() const = 0;

protected:
    Collider();
    physics_detail::ColliderProxy* Proxy() const { return proxy_.get(); }

private:
    friend class physics_detail::World;
    friend struct physics_detail::ColliderProxy;
    std::unique_ptr<physics_detail::ColliderProxy> proxy_;
};

}  // namespace engine
