// engine/render — a soft round shadow on the ground under its object (cheap stand-in for real
// shadows: one instanced quad per character). Drawn at the object's world position raised by
// `height`, flat on the x/z plane.
#pragma once

#include <cstddef>

#include "engine/core/component.h"

namespace engine {

template <class T>
class ComponentList;

class BlobShadow final : public Component {
public:
    BlobShadow();
    ~BlobShadow() override;

    float radius = 0.5f;    // world units, scaled by the object's x scale
    float opacity = 0.35f;  // darkness at the centre, 0..1
    float height = 0.02f;   // above the object's origin, to stay clear of the ground
    bool enabled = true;

private:
    friend class ComponentList<BlobShadow>;
    size_t listSlot_ = 0;
};

}  // namespace engine
