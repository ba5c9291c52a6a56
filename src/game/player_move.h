// The kingdom figure's mover: walks where the kingdom stick points, through a character
// controller, with gravity while off the ground, and faces its way.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {
class Animator;
class CharacterController;
}  // namespace engine

namespace game {

class Joystick;

class PlayerMove : public engine::Behaviour {
  public:
    engine::Ref<Joystick> joystick;
    engine::Ref<engine::CharacterController> controller;
    engine::Ref<engine::Animator> anim;
    float speed = 6.0f;
    float gravity = -20.0f;
    glm::vec3 moveDirection{0.0f};
    // The animator's bool "Run" as last set.
    bool run = false;

    void OnCreate() override;
    void OnUpdate() override;

    // Moves the figure 2.5 units to its right through the controller.
    void SidePos();
};

}  // namespace game
