/*
 * Ties each physics component type to a name and its fields to names and member pointers in the
 * component registry. Each type is registered on its own, so the fields shared through Collider
 * are repeated for every collider. Most fields go through Field; the capsule's direction has a
 * reader of its own, which checks the range.
 */
#include "engine/physics/physics_components.h"

#include "engine/assets/component_registry.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace engine {

void RegisterPhysicsComponents() {
    // The strings are the names the registry knows, separate from the C++ identifiers: renaming a
    // member leaves its string as it was, and a new member has to be listed here by hand.
    ComponentRegistry::Register<BoxCollider>("BoxCollider")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("size", &BoxCollider::size);
    ComponentRegistry::Register<SphereCollider>("SphereCollider")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("radius", &SphereCollider::radius);
    ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        // Only three axes: any other number would be taken as some axis without a word.
        .Custom("direction", [](CapsuleCollider& c, const Json& j, FieldContext& ctx) {
            // Works on a copy, so a failed read or an axis such as 3 leaves the component's
            // direction unchanged.
            int axis = c.direction;
            if (!FieldCodec<int>::Read(j, axis, ctx)) return false;
            if (axis < 0 || axis > 2) {
                ctx.Error("expected an axis number from 0 to 2 (0 x, 1 y, 2 z)");
                return false;
            }
            // Reached only with 0, 1 or 2, the axis numbers Collider::ShapeParams uses.
            c.direction = axis;
            return true;
        });
    // Not a collider, so it lists no trigger flag or centre.
    ComponentRegistry::Register<RigidBody>("RigidBody")
        .Field("mass", &RigidBody::mass)
        .Field("drag", &RigidBody::drag)
        .Field("angularDrag", &RigidBody::angularDrag)
        .Field("useGravity", &RigidBody::useGravity)
        .Field("isKinematic", &RigidBody::isKinematic)
        .Field("constraints", &RigidBody::constraints);
    ComponentRegistry::Register<CharacterController>("CharacterController")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("radius", &CharacterController::radius)
        .Field("height", &CharacterController::height)
        .Field("slopeLimit", &CharacterController::slopeLimit)
        .Field("stepOffset", &CharacterController::stepOffset)
        .Field("skinWidth", &CharacterController::skinWidth)
        .Field("minMoveDistance", &CharacterController::minMoveDistance);
}

}  // namespace engine
