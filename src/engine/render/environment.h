// engine/render — the sky gradient behind the scene and the distance fog that blends far objects
// into the horizon. The first active one is used; without one, a light blue sky and no fog.
#pragma once

#include <cstddef>

#include "engine/core/component.h"
#include "engine/render/color.h"

namespace engine {

template <class T>
class ComponentList;

class Environment final : public Component {
public:
    Environment();
    ~Environment() override;

    Color skyTop{0.36f, 0.62f, 0.95f};
    Color skyHorizon{0.78f, 0.90f, 1.0f};
    Color skyGround{0.70f, 0.82f, 0.90f};  // below the horizon, where no ground is drawn
    bool fog = true;
    Color fogColor{0.78f, 0.90f, 1.0f};
    float fogStart = 60.0f;  // world units from the camera
    float fogEnd = 160.0f;

    static Environment* Main();

private:
    friend class ComponentList<Environment>;
    size_t listSlot_ = 0;
};

}  // namespace engine
