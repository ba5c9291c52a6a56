// A weapon pickup ("Equipment"): the first unit that touches it arms the whole crowd; the pickup
// is gone for the rest of the level and its effect plays on where it stood.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace game {

class Equipment : public engine::Behaviour {
  public:
    engine::Ref<engine::SceneObject> colliderFx;

    // Moves the effect up to the pickup's parent (so it outlives the pickup), shows it and
    // deactivates the pickup.
    void BePickUp();
};

}  // namespace game
