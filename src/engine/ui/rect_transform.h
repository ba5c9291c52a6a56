// engine/ui — the rectangle of an interface element: anchors, pivot and size.
//
// A RectTransform sits beside the object's Transform and describes a rectangle in the parent's
// rectangle. The Transform stays the one owner of position, rotation and scale (tweens, routines
// and game code move it as any other object), and the canvas's layout pass keeps the two in step
// every frame:
//   size        = parent size × (anchorMax − anchorMin) + sizeDelta
//   anchor ref  = parent rect min + parent size × (anchorMin + (anchorMax − anchorMin) × pivot)
//   local x, y  = anchor ref + anchoredPosition
// When the Transform's local x, y were changed by someone else since the last pass, the pass
// takes them as the new anchoredPosition; otherwise it writes anchor ref + anchoredPosition, so
// an element anchored to a corner stays there when the screen changes size. Local z is left alone.
//
// Units are the canvas's reference pixels (1080 wide on a portrait phone). In a screen-space
// canvas, world space is screen pixels with the origin at the bottom-left and +y up (the space of
// Input positions): ScreenPosition() and SetScreenPosition() work there, which is what an
// on-screen joystick needs to put its base and knob under a finger.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class SceneObject;
class Graphic;
class CanvasGroup;
class RectMask;
class Selectable;

struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 max() const { return min + size; }
    glm::vec2 center() const { return min + size * 0.5f; }
    // Edges included (the pointer reaches the screen's own edges, which full-screen elements
    // share), but a rectangle with no area holds no point: it shows nothing.
    bool Contains(glm::vec2 p) const {
        return size.x > 0.0f && size.y > 0.0f && p.x >= min.x && p.y >= min.y &&
               p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

class RectTransform final : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // The RectTransform of `object`, added when it has none (every element of a canvas has one).
    static RectTransform* Of(SceneObject* object);
    // The RectTransform of `object`, or null.
    static RectTransform* Find(const SceneObject* object);

    glm::vec2 AnchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(glm::vec2 p);
    // Size in local units from the last layout pass (sizeDelta for point anchors).
    glm::vec2 Size() const { return synced_ ? size_ : sizeDelta; }
    // Sets sizeDelta so that the size becomes `size` in the current parent.
    void SetSize(glm::vec2 size);
    // The rectangle in the element's own local space (its pivot at the origin).
    UiRect LocalRect() const { return {-pivot * size_, size_}; }

    // World (= screen, for a screen-space canvas) position of the pivot, and its setter.
    glm::vec2 ScreenPosition() const;
    void SetScreenPosition(glm::vec2 p);
    // Width and height on screen (size times the world scale).
    glm::vec2 ScreenSize() const;
    // True when the world-space point lies inside the (possibly rotated) rectangle.
    bool ContainsScreenPoint(glm::vec2 p) const;
    // The world-space point `p` in the element's local space.
    glm::vec2 ScreenToLocal(glm::vec2 p) const;

    // Layout: places this element in the parent rectangle given in the parent's local space.
    void Layout(const UiRect& parentRect);
    // Marks the anchored position as set explicitly (template reading).
    void SetAnchoredPositionField(glm::vec2 p) {
        anchoredPosition_ = p;
        hasAnchored_ = true;
    }

    // Interface internals: the object's interface components, found once and looked up again
    // only when its component list changes (the canvas walks every element several times a
    // frame; this keeps those walks free of type searches).
    struct Parts {
        std::vector<Graphic*> graphics;
        CanvasGroup* group = nullptr;
        RectMask* mask = nullptr;
        Selectable* selectable = nullptr;
    };
    const Parts& CachedParts();

private:
    Parts parts_;
    std::vector<Handle> partsSeen_;  // handles, not pointers: a reused address is a new object
    glm::vec2 anchoredPosition_{0.0f};
    glm::vec2 size_{100.0f, 100.0f};
    glm::vec2 anchorRef_{0.0f};
    glm::vec2 parentSize_{0.0f};
    glm::vec2 lastLocal_{0.0f};
    bool synced_ = false;
    bool hasAnchored_ = false;
};

}  // namespace engine
