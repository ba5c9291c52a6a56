// engine/render — the sun: a directional light shining along its object's +z, with a soft
// sky/ground ambient. The first active one lights the scene; without one a default sun is used.
#pragma once

#include <cstddef>

#include "engine/core/component.h"
#include "engine/render/color.h"

namespace engine {

template <class T>
class ComponentList;

class DirectionalLight final : public Component {
public:
    DirectionalLight();
    ~DirectionalLight() override;

    Color color{1.0f, 0.97f, 0.92f};
    float intensity = 0.85f;
    Color ambientSky{0.62f, 0.68f, 0.80f};     // light from above on upward faces
    Color ambientGround{0.40f, 0.36f, 0.38f};  // bounce light on downward faces

    static DirectionalLight* Main();

private:
    friend class ComponentList<DirectionalLight>;
    size_t listSlot_ = 0;
};

}  // namespace engine
