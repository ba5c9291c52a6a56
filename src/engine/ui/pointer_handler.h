// engine/ui — the pointer calls a component can receive from the event system.
//
// A component (usually a behaviour) that also derives from PointerHandler gets these calls when
// the pointer (touch 0, or the mouse without touches) presses, drags, releases and clicks on the
// graphic it sits on or on a graphic below it in the hierarchy: the event system takes the
// top-most graphic under the pointer and walks up from it to the first handler that asks for the
// call (PointerEvents()). A disabled behaviour is passed over. A click is a release over the same
// handler that took the press. Positions are screen pixels, bottom-left origin.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/object.h"

namespace engine {

class SceneObject;

struct PointerEvent {
    int pointerId = 0;             // finger id; -1 for the mouse
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 delta{0.0f};
    SceneObject* hit = nullptr;    // the graphic's object under the pointer (transient)
};

enum PointerEventBits : int {
    kPointerDown = 1,
    kPointerUp = 2,
    kPointerClick = 4,
    kPointerDrag = 8,
};

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    // Which of the calls below this handler takes (PointerEventBits).
    virtual int PointerEvents() const = 0;
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnPointerClick(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
};

}  // namespace engine
