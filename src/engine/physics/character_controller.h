// engine/physics — a character controller: a capsule moved by explicit calls that slides along
// solid colliders, climbs steps up to `stepOffset`, refuses slopes steeper than `slopeLimit`
// and reports trigger contacts like a collider with a kinematic body.
//
// Move and SimpleMove are meant for per-frame calls. The controller never rotates; its capsule
// stands along the object's up axis. It does not push rigid bodies, and its contacts with solid
// colliders raise no collision calls (see Flags()).
#pragma once

#include <cstdint>

#include "engine/physics/collider.h"

namespace engine {

namespace CollisionFlags {
constexpr uint32_t None = 0;
constexpr uint32_t Sides = 1;
constexpr uint32_t Above = 2;
constexpr uint32_t Below = 4;
}  // namespace CollisionFlags

class CharacterController final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;        // full height including the caps
    float slopeLimit = 45.0f;   // degrees; steeper ground is a wall
    float stepOffset = 0.3f;    // highest ledge climbed without jumping
    float skinWidth = 0.08f;    // gap kept to solids so the capsule never starts inside them
    float minMoveDistance = 0.001f;

    // Moves by `motion` (world units) and returns CollisionFlags of what was touched.
    uint32_t Move(const glm::vec3& motion);
    // Moves horizontally at `speed` (units per second; y is ignored) for this frame's delta,
    // with gravity pulling it down while it is off the ground. Returns IsGrounded().
    bool SimpleMove(const glm::vec3& speed);

    bool IsGrounded() const { return (flags_ & CollisionFlags::Below) != 0; }
    uint32_t Flags() const { return flags_; }
    // The velocity of the last move, in units per second.
    glm::vec3 Velocity() const { return velocity_; }

    ShapeParams Shape() const override {
        ShapeParams p;
        p.kind = 2;
        p.radius = radius;
        p.height = height;
        p.direction = 1;
        p.character = true;
        return p;
    }

private:
    uint32_t flags_ = CollisionFlags::None;
    glm::vec3 velocity_{0.0f};
    float fallSpeed_ = 0.0f;  // SimpleMove's gravity, accumulated while airborne
    bool saidRefused_ = false;  // a refused Move is reported once
};

}  // namespace engine
