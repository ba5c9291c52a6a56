// The kingdom's on-screen stick: a base and a knob that appear under the finger where it goes
// down. The knob follows the finger within `range` base widths of the base; beyond that the base
// is dragged along (unless fixedJoystick). `direction` is the unit vector from base to knob, or
// zero while the stick is not pressed or switched off (openJoystick false).
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {
class RectTransform;
}

namespace game {

struct JoystickStep {
    glm::vec2 knob{0.0f};
    glm::vec2 center{0.0f};
    glm::vec2 direction{0.0f};
};

class Joystick : public engine::Behaviour {
  public:
    engine::Ref<engine::RectTransform> center;
    engine::Ref<engine::RectTransform> knob;
    float range = 0.5f;
    bool fixedJoystick = false;
    glm::vec2 direction{0.0f};
    glm::vec2 start{0.0f};
    bool openJoystick = true;
    bool isPress = false;

    void OnCreate() override;
    void OnUpdate() override;

    // Shows or hides the stick's base object.
    void ShowHide(bool show);
    void ExitPress() { isPress = false; }

    // One frame of a pressed stick: the knob under `finger`, held within `reach` (screen pixels)
    // of the base, and the base dragged after a finger beyond the reach unless `fixed`.
    static JoystickStep Step(glm::vec2 center, glm::vec2 finger, float reach, bool fixed);
};

}  // namespace game
