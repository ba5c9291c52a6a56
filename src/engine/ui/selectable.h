// engine/ui — the base of widgets the player presses: buttons, sliders, switches.
//
// A selectable is interactable when its flag is set, the component is enabled and no enclosing
// canvas group says otherwise. A non-interactable widget still takes the pointer (it is drawn and
// in the way, as on a phone a greyed button is still "there") but ignores it: a tap on it reaches
// nothing, neither the widget nor anything under it. Press feedback: while pressed, the widget and
// its children are drawn tinted with `pressedColor`; while not interactable, with `disabledColor`.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/ui/pointer_handler.h"

namespace engine {

class Selectable : public Behaviour, public PointerHandler {
public:
    bool interactable = true;
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.62f, 0.62f, 0.62f, 1.0f};

    bool Interactable() const { return interactable; }
    void SetInteractable(bool on) { interactable = on; }
    // Flag, enabled component and enclosing canvas groups together.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }
    // The colour the widget's subtree is multiplied by this frame.
    glm::vec4 CurrentTint() const;

    int PointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnDisable() override { pressed_ = false; }

private:
    bool pressed_ = false;
};

}  // namespace engine
