// The camera while the crowd runs: trails a target that rides on the crowd's track parent and
// looks at a point kept at the leader's height. Each axis is smoothed on its own with a
// critically damped spring, and any axis can be frozen.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace game {

class FixedFollowCamera : public engine::Behaviour {
  public:
    engine::Ref<engine::Transform> cameraTarget;
    engine::Ref<engine::Transform> lookTarget;
    bool freazeX = false;
    bool freazeY = false;
    bool freazeZ = false;
    float smoothTime = 0.3f;
    float xVelocity = 0.0f;
    float yVelocity = 0.0f;
    float zVelocity = 0.0f;
    glm::vec3 offset{0.0f};
    glm::vec3 oldPosition{0.0f};
    glm::vec3 startPosition{0.0f};
    bool isStart = false;

    void OnLateUpdate() override;

    // Starts following: the camera keeps its present offset from `target`.
    void SetMessage(engine::Transform* target, engine::Transform* look);
    void FollowEnd() { isStart = false; }
    void ResetPosition();
};

}  // namespace game
