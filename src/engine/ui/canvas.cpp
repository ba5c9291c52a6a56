/*
 * Keeps the list of live canvases and works out how each one scales to the screen. The constructor
 * appends and the destructor erases without reordering, so the list stays in creation order.
 * Size() divides the screen by ScaleFactor(), and layout itself is handed to ui_internal.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_internal.h"

namespace engine {
namespace {

std::vector<Canvas*>& Registry() {
    // Built on first use, so it exists before the first canvas registers.
    static std::vector<Canvas*> all;
    return all;
}
uint64_t g_nextCanvas = 1;

}  // namespace

Canvas::Canvas() : creationIndex_(g_nextCanvas++) { Registry().push_back(this); }

Canvas::~Canvas() {
    auto& all = Registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<Canvas*>& Canvas::All() { return Registry(); }

float Canvas::ScaleFactor() const {
    if (renderMode == CanvasRenderMode::WorldSpace) return 1.0f;
    const float w = static_cast<float>(Screen::Width());
    const float h = static_cast<float>(Screen::Height());
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    const float rw = w / referenceResolution.x, rh = h / referenceResolution.y;
    if (screenMatchMode == CanvasScreenMatch::Expand) return std::min(rw, rh);
    if (screenMatchMode == CanvasScreenMatch::Shrink) return std::max(rw, rh);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms makes opposite ratios cancel: with ratios 2 and 0.5 and m = 0.5, the
    // logs 1 and -1 meet at 0 and the scale is 1, where a plain average would give 1.25.
    const float logW = std::log2(w / referenceResolution.x);
    const float logH = std::log2(h / referenceResolution.y);
    return std::exp2(logW + (logH - logW) * m);
}

glm::vec2 Canvas::Size() const {
    const float s = ScaleFactor();
    if (renderMode == CanvasRenderMode::WorldSpace) {
        return Owner()->GetComponent<RectTransform>() ? Owner()->GetComponent<RectTransform>()->Size()
                                                      : glm::vec2(0.0f);
    }
    return {static_cast<float>(Screen::Width()) / s, static_cast<float>(Screen::Height()) / s};
}

bool Canvas::IsRoot() const {
    // Starts at the parent, so the canvas does not count itself.
    for (const Transform* t = GetTransform()->Parent(); t; t = t->Parent()) {
        if (t->Owner()->GetComponent<Canvas>()) return false;
    }
    return true;
}

void Canvas::UpdateLayout() { ui_internal::LayoutCanvas(*this); }

}  // namespace engine
