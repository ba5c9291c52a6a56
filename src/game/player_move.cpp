/*
 * Turns the stick's direction into a controller move, a facing and the animator's Run flag on each
 * update, with the controller and animator looked up in OnCreate only when none was assigned.
 */
#include "game/player_move.h"

#include "engine/anim/animator.h"
#include "engine/core/mathf.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/character_controller.h"
#include "game/joystick.h"

namespace game {

void PlayerMove::OnCreate() {
    if (!controller) controller = GetComponent<engine::CharacterController>();
    if (!anim) anim = Owner()->GetComponentInChildren<engine::Animator>(true);
}

void PlayerMove::OnUpdate() {
    const glm::vec2 d = joystick ? joystick->direction : glm::vec2(0.0f);
    const float dt = engine::Time::Delta();
    float v = 0.0f;
    if (controller && controller->IsGrounded()) {
        // The stick steers travel only on the ground; in the air the last grounded direction
        // carries on.
        moveDirection = glm::vec3(d.x, 0.0f, d.y);
        v = 0.0f;
    } else {
        v = moveDirection.y;
    }
    // Gravity is added on the ground too: with dt 0.02, y becomes -0.4 and the move goes down 0.4
    // * 6 * 0.02 = 0.048 units.
    moveDirection.y = v + gravity * dt;
    if (controller) {
        controller->Move(glm::vec3(moveDirection.x, v + gravity * dt, moveDirection.z) * speed *
                         dt);
    }
    // A centred stick has no direction to look along, so the last facing is kept.
    if (d != glm::vec2(0.0f)) {
        GetTransform()->SetRotation(engine::QuatLookRotation(glm::vec3(d.x, 0.0f, d.y)));
    }
    run = d != glm::vec2(0.0f);
    if (anim) anim->SetBool("Run", run);
}

void PlayerMove::SidePos() {
    if (controller) controller->Move(GetTransform()->Right() * 2.5f);
}

}  // namespace game
