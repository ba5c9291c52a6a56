// engine/render — a perspective camera at its object's transform, looking along its +z.
//
// The main camera is the one on the active object tagged "MainCamera" (else the first active
// camera). Screen points are pixels from the top-left corner of the screen, +y down, like the
// overlay draw list.
#pragma once

#include <cstddef>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

template <class T>
class ComponentList;

class Camera final : public Component {
public:
    Camera();
    ~Camera() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 500.0f;
    bool enabled = true;

    static Camera* Main();

    // Left-handed: the view looks along +z with +x to the right of the screen.
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;
    // x, y in screen pixels (top-left origin); z is the distance along the view direction
    // (negative: behind the camera).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    // A ray from the camera through a screen pixel: origin on the near plane, unit direction.
    void ScreenPointToRay(const glm::vec2& screen, glm::vec3& origin, glm::vec3& direction) const;

private:
    friend class ComponentList<Camera>;
    size_t listSlot_ = 0;
};

}  // namespace engine
