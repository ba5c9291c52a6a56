// engine/ui — the interface system: lays canvases out, dispatches the pointer to widgets and
// fills the overlay draw list every frame.
//
// Install() adds two hooks to the current engine:
//   Phase::Input  layout, then the event system (pointer down/up/click/drag to widgets). Install
//                 it after Input::Install() so touches of this frame are already read.
//   Phase::Draw   layout, then OverlayDrawList() is cleared and filled from every canvas in draw
//                 order. The display draws the 3D scene and then this list after the engine's
//                 frame, so the fill sees every change of the frame up to the late updates.
// Widget animations (the switch) run in their own per-frame calls, before both.
#pragma once

#include <functional>

#include <glm/glm.hpp>

namespace engine {

struct DrawList2D;

class Ui {
public:
    // Maps a world point to screen pixels from the top-left corner plus a depth (larger is
    // farther); false when the point is behind the camera. The main camera's by default.
    using WorldProjector = std::function<bool(const glm::vec3& world, glm::vec3& screen)>;

    static void Install();
    // Lays out every active canvas now.
    static void LayoutAll();
    // Clears `list` and fills it from every active canvas, in draw order.
    static void Fill(DrawList2D& list);
    // Replaces the projection of world-space canvases (null: back to the main camera's).
    // Without a camera they are not drawn.
    static void SetWorldProjector(WorldProjector projector);
};

}  // namespace engine
