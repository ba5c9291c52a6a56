// engine/physics — a capsule collider: a cylinder with hemispherical ends along one local axis.
//
// `height` is the full length including both caps (never less than 2 × radius); `direction`
// picks the axis (0 x, 1 y, 2 z). Scale: the axis's scale stretches the height, the larger of
// the other two the radius.
#pragma once

#include "engine/physics/collider.h"

namespace engine {

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

    ShapeParams Shape() const override {
        ShapeParams p;
        p.kind = 2;
        p.radius = radius;
        p.height = height;
        p.direction = direction;
        return p;
    }
};

}  // namespace engine
