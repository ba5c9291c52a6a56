// engine/physics — the nearest hit of a ray cast (Physics::Raycast).
#pragma once

#include <glm/glm.hpp>

namespace engine {

class Collider;

struct RaycastHit {
    Collider* collider = nullptr;  // valid until the collider is destroyed
    glm::vec3 point{0.0f};         // world position of the hit
    glm::vec3 normal{0.0f};        // unit surface normal at the hit
    float distance = 0.0f;         // from the ray's origin, in world units
};

}  // namespace engine
