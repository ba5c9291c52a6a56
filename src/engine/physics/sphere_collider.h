// engine/physics — a sphere collider. The transform's largest scale axis scales the radius.
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;

    ShapeParams Shape() const override {
        ShapeParams p;
        p.kind = 1;
        p.radius = radius;
        return p;
    }
};

}  // namespace engine
