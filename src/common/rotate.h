// Spins a decorative object about the vertical axis at 100 degrees per second.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"

namespace game {

class Rotate : public engine::Behaviour {
public:
    void OnCreate() override;
    void OnUpdate() override;

private:
    glm::vec3 euler_{0.0f};
};

}  // namespace game
