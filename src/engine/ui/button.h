// engine/ui — a button: a click (press and release over it) runs its onClick event when it is
// interactable.
#pragma once

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Button : public Selectable {
public:
    UiEvent<> onClick;

    // As if the player tapped it: runs onClick when interactable. Returns whether it ran.
    bool Click();
    void OnPointerClick(const PointerEvent& e) override;
};

}  // namespace engine
