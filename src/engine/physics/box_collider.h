// engine/physics — an oriented box collider.
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class BoxCollider final : public Collider {
public:
    glm::vec3 size{1.0f};  // full edge lengths in local space, scaled by the transform

    ShapeParams Shape() const override {
        ShapeParams p;
        p.kind = 0;
        p.size = size;
        return p;
    }
};

}  // namespace engine
