// engine/ui — the base of everything an interface element draws (images, texts).
//
// A graphic draws its RectTransform's rectangle in its colour; the canvas multiplies in the alpha
// of enclosing canvas groups and the press/disabled tint of an enclosing button. With
// `raycastTarget` the rectangle is hit by the pointer (even when fully transparent): that is what
// "the pointer is over an interface element" means, and what stops a tap from reaching a widget
// underneath. Disabling the component (or deactivating its object) hides it and lets the pointer
// through.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/render/draw_list_2d.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// A rectangle on screen: centre and size in pixels from the top-left corner, turned
// counter-clockwise on screen by `rotationDeg` about its centre. `scale` is screen pixels per local unit (for
// font sizes and radii).
struct ScreenQuad {
    glm::vec2 center{0.0f};
    glm::vec2 size{0.0f};
    float rotationDeg = 0.0f;
    float scale = 1.0f;
    glm::vec4 AsRect() const { return {center.x - size.x * 0.5f, center.y - size.y * 0.5f, size.x, size.y}; }
};

class UiDrawContext;

class Graphic : public Behaviour {
public:
    glm::vec4 color{1.0f};
    bool raycastTarget = true;

    const glm::vec4& Color() const { return color; }
    void SetColor(const glm::vec4& c) { color = c; }
    void SetAlpha(float a) { color.w = a; }
    RectTransform* Rect() const;

    // Adds this graphic's draw commands. `tint` already holds group alpha and button tints.
    virtual void Emit(UiDrawContext& ctx, const glm::vec4& tint) = 0;
    // True when the world-space point hits this graphic (its rectangle by default).
    virtual bool HitTest(glm::vec2 worldPoint) const;
};

}  // namespace engine
