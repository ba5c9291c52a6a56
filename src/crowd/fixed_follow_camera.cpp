/*
 * Moves the camera in the late update towards the target's position plus an offset, then turns it
 * to the look target. SetMessage measures that offset when called, so camera and target must
 * already stand in their starting places.
 */
#include "crowd/fixed_follow_camera.h"

#include "engine/core/mathf.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace game {

void FixedFollowCamera::SetMessage(engine::Transform* target, engine::Transform* look) {
    isStart = true;
    cameraTarget = target;
    lookTarget = look;
    startPosition = GetTransform()->Position();
    offset = target ? startPosition - target->Position() : glm::vec3(0.0f);
}

void FixedFollowCamera::ResetPosition() {
    GetTransform()->SetPosition(startPosition);
}

void FixedFollowCamera::OnLateUpdate() {
    if (!isStart || !cameraTarget) return;
    engine::Transform* t = GetTransform();
    const float dt = engine::Time::Delta();
    const glm::vec3 goal = cameraTarget->Position() + offset;
    glm::vec3 p = t->Position();
    oldPosition = p;
    // The spring's speed lives in xVelocity between frames; a frozen axis keeps its present
    // coordinate.
    if (!freazeX) p.x = engine::SmoothDamp(p.x, goal.x, xVelocity, smoothTime, dt);
    if (!freazeY) p.y = engine::SmoothDamp(p.y, goal.y, yVelocity, smoothTime, dt);
    if (!freazeZ) p.z = engine::SmoothDamp(p.z, goal.z, zVelocity, smoothTime, dt);
    t->SetPosition(p);
    if (lookTarget) t->LookAt(lookTarget->Position());
}

}  // namespace game
