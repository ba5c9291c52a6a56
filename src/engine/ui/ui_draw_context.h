// engine/ui — what a graphic needs to add its draw commands: the list, the current clip and the
// mapping from an element's local rectangle to the screen (flat for screen-space canvases,
// projected for world-space ones). Made by Ui::Fill for one frame; transient, do not store.
#pragma once

#include <glm/glm.hpp>

#include "engine/render/draw_list_2d.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui.h"

namespace engine {

class Transform;

class UiDrawContext {
public:
    UiDrawContext(DrawList2D& list, float screenHeight) : list_(list), screenHeight_(screenHeight) {}

    // The screen quad of `local` (a rectangle in `t`'s local space); false when it cannot be
    // shown (behind the camera of a world-space canvas).
    bool Quad(const Transform& t, const UiRect& local, ScreenQuad& out) const;

    // A rect command with the quad, colour and current clip set; fill the rest.
    DrawCmd2D& AddRect(const ScreenQuad& q, const glm::vec4& color);
    // A text command with the quad, colour and current clip set; fill the rest.
    DrawCmd2D& AddText(const ScreenQuad& q, const glm::vec4& color);

    // Clip rectangle (x, y, w, h from the top-left); w <= 0 means none.
    const glm::vec4& Clip() const { return clip_; }
    void SetClip(const glm::vec4& clip) { clip_ = clip; }
    void SetWorldProjector(const Ui::WorldProjector* p) { projector_ = p; }
    float ScreenHeight() const { return screenHeight_; }

private:
    DrawList2D& list_;
    float screenHeight_;
    glm::vec4 clip_{0.0f};
    const Ui::WorldProjector* projector_ = nullptr;  // set while drawing a world-space canvas
};

}  // namespace engine
