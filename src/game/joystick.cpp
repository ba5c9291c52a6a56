#include "game/joystick.h"

#include "engine/core/scene_object.h"
#include "engine/platform/input.h"
#include "engine/ui/rect_transform.h"

namespace game {

namespace {

glm::vec2 UnitOrZero(glm::vec2 v) {
    const float len = glm::length(v);
    return len > 0.00001f ? v / len : glm::vec2(0.0f);
}

glm::vec2 PointerPosition() {
    using engine::Input;
    return Input::TouchCount() > 0 ? Input::GetTouch(0).position : Input::MousePosition();
}

}  // namespace

JoystickStep Joystick::Step(glm::vec2 c, glm::vec2 finger, float reach, bool fixed) {
    JoystickStep s;
    glm::vec2 o = finger - c;
    const float len = glm::length(o);
    if (len > reach) o = len > 0.0f ? o * (reach / len) : glm::vec2(0.0f);
    s.knob = c + o;
    s.center = c;
    // Beyond the reach the finger has left the knob: the base follows it, and the knob (a child
    // of the base) goes with it, so the stick still points from the base to the finger. (Read
    // from the knob as placed before the base moved, a drag of over twice the reach in one
    // frame would point backwards.)
    if (!fixed && glm::length(finger - s.knob) > 0.00001f) s.center = c + (finger - s.knob);
    s.direction = UnitOrZero(o);
    return s;
}

void Joystick::OnCreate() {
    ShowHide(false);
}

void Joystick::ShowHide(bool show) {
    if (center) center->Owner()->SetActive(show);
}

void Joystick::OnUpdate() {
    using engine::Input;
    const glm::vec2 m = PointerPosition();
    if (Input::GetMouseButtonDown(0)) {
        ShowHide(true);
        openJoystick = true;
        start = m;
        if (knob) knob->SetScreenPosition(m);
        if (center) center->SetScreenPosition(m);
        isPress = true;
    } else if (!Input::GetMouseButton(0) && Input::GetMouseButtonUp(0)) {
        ShowHide(false);
        direction = glm::vec2(0.0f);
        isPress = false;
    }
    if (!isPress) return;
    if (!center || !knob) {
        direction = glm::vec2(0.0f);
        return;
    }
    const float reach = center->ScreenSize().x * range;
    const JoystickStep s = Step(center->ScreenPosition(), m, reach, fixedJoystick);
    knob->SetScreenPosition(s.knob);
    center->SetScreenPosition(s.center);
    direction = openJoystick ? s.direction : glm::vec2(0.0f);
}

}  // namespace game
