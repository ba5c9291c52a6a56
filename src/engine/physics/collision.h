// engine/physics — what a behaviour is told when its solid collider starts touching another.
//
// Handed to Behaviour::OnCollisionEnter; valid for the duration of the call only (do not store
// the pointers: the other collider may be destroyed by the time the call returns).
#pragma once

#include <array>

#include <glm/glm.hpp>

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    glm::vec3 point{0.0f};   // world position on the other collider's surface
    glm::vec3 normal{0.0f};  // unit normal pointing from the other collider towards this one
    float separation = 0.0f; // negative while the two overlap
};

struct Collision {
    static constexpr int kMaxContacts = 4;

    Collider* collider = nullptr;     // the other collider
    RigidBody* rigidBody = nullptr;   // the other collider's rigid body, or null
    SceneObject* object = nullptr;    // the other collider's object
    // This object's velocity minus the other's, in units per second.
    glm::vec3 relativeVelocity{0.0f};
    int contactCount = 0;
    std::array<ContactPoint, kMaxContacts> contacts{};
};

}  // namespace engine
