// engine/ui — a canvas: the root of a tree of interface elements.
//
// A screen-space canvas covers the screen. It is laid out at a reference resolution (portrait
// 1080 × 1920) and scaled to the screen: the scale is the geometric blend of width ratio and
// height ratio by `matchWidthOrHeight` (0: match the width, 1: match the height), so a phone
// taller than 9:16 gets more canvas height, never a squeezed layout. The canvas owns its own
// Transform: centre of the screen, scaled by that factor, so the world space of its elements is
// screen pixels with a bottom-left origin.
//
// Drawing order: canvases by `sortingOrder` (higher on top; equal orders in the order they were
// made), and within a canvas depth first in sibling order, later siblings on top
// (Transform::SetAsLastSibling brings an element to the front).
//
// A world-space canvas is placed by its Transform like any 3D object; its rectangle is its own
// RectTransform. It is drawn into the overlay under the screen-space canvases, through the main
// camera (Ui::SetWorldProjector can replace it), each element facing the camera at its projected
// place and size. It never takes pointer events.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"

namespace engine {

enum class CanvasRenderMode { ScreenSpace = 0, WorldSpace = 1 };
// How a screen-space canvas meets a screen of another shape than its reference: blend the width
// and height ratios by `matchWidthOrHeight`, or take the smaller ratio (Expand: the whole
// reference layout stays on screen, in a landscape window too) or the larger (Shrink).
enum class CanvasScreenMatch { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

class Canvas : public Behaviour {
public:
    Canvas();
    ~Canvas() override;

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpace;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    CanvasScreenMatch screenMatchMode = CanvasScreenMatch::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;
    int sortingOrder = 0;

    // Screen pixels per canvas unit (screen space; 1 for world space).
    float ScaleFactor() const;
    // The canvas's size in its own units (screen size / scale factor for screen space).
    glm::vec2 Size() const;
    // Lays the tree out now (the interface does it every frame; call this to read positions of
    // elements made or moved earlier in the same frame).
    void UpdateLayout();

    // Every live canvas, in creation order (the draw order for equal sorting orders).
    static const std::vector<Canvas*>& All();
    // True when no ancestor carries a canvas (nested canvases are parts of their root's tree).
    bool IsRoot() const;
    uint64_t CreationIndex() const { return creationIndex_; }

private:
    uint64_t creationIndex_ = 0;
};

}  // namespace engine
