/*
 * Accumulates the angle in euler_, read once at creation, so rotations set elsewhere are
 * overwritten.
 */
#include "common/rotate.h"

#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace game {

void Rotate::OnCreate() { euler_ = GetTransform()->EulerAngles(); }

void Rotate::OnUpdate() {
    euler_.y += 100.0f * engine::Time::Delta();
    GetTransform()->SetEulerAngles(euler_);
}

}  // namespace game
