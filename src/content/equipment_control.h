// Put on a weapon that a unit drops: the weapon flies free for a moment, then goes back hidden
// into the unit's weapon slot, without the collider and body it was given for the flight.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace game {

class EquipmentControl : public engine::Behaviour {
  public:
    // Activates the weapon if it is inactive; after `delay` seconds deactivates it, puts it back
    // under `parent` at local (0, 0, 0) with local Euler angles `startRotate`, and removes its
    // sphere collider and rigid body.
    void Hide(engine::Transform* parent, const glm::vec3& startRotate, float delay);

    // True from Hide until the weapon is back in its slot.
    bool IsFlying() const { return flying_; }

  private:
    void PutBack();

    engine::Ref<engine::Transform> slot_;
    glm::vec3 startRotate_{0.0f};
    bool flying_ = false;
};

}  // namespace game
