// engine/ui — the event system: which interface element is under a screen point, and the
// pointer's down, drag, up and click calls to widgets.
//
// The pointer is touch 0 (finger id 0) while it is down, otherwise the mouse (button 0). Each frame
// (Ui::Install hooks Process() into Phase::Input, after Input::Update):
//   press    the top-most raycast-target graphic under the pointer is hit; walking up from it,
//            the first enabled PointerHandler that takes presses gets OnPointerDown, and the
//            first that takes clicks becomes the click candidate
//   drag     while held, every movement goes to the first handler that takes drags
//   release  OnPointerUp to the pressed handler; OnPointerClick when the pointer is released
//            over the same click candidate (not for a cancelled touch)
// Top-most: canvases with a higher sorting order first; within a canvas the element drawn last.
// Positions are screen pixels, bottom-left origin.
#pragma once

#include <glm/glm.hpp>

namespace engine {

class Graphic;
class SceneObject;

class EventSystem {
public:
    // Whether a screen point is over an interface element (any raycast-target graphic of an
    // active screen-space canvas, transparent ones included).
    static bool IsPointerOverUI(glm::vec2 screenPoint);
    // The same for the current pointer (touch 0, or the mouse).
    static bool IsPointerOverUI();
    // The top-most raycast target under the point, or null.
    static Graphic* Raycast(glm::vec2 screenPoint);
    // The current pointer's position.
    static glm::vec2 PointerPosition();
    // The object of the handler pressed now, or null.
    static SceneObject* PressedObject();

    static void Process();
    static void Reset();
};

}  // namespace engine
