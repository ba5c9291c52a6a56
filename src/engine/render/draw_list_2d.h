// engine/render — the screen-space overlay drawn over the 3D scene each frame.
//
// The UI canvas (engine/ui) fills this list every frame in draw order (later commands on top); the
// renderer draws it after the 3D scene. Coordinates are screen pixels from the top-left corner.
// The list is cleared by its producer at the start of each frame; its storage is reused, so a
// steady frame does not allocate.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class FillMethod { None = 0, Horizontal = 1, Vertical = 2, Radial360 = 3 };
enum class TextAlign { Left = 0, Center = 1, Right = 2 };
enum class TextVAlign { Top = 0, Middle = 1, Bottom = 2 };

struct DrawCmd2D {
    enum class Kind { Rect, Text };
    Kind kind = Kind::Rect;
    glm::vec4 rect{0.0f};          // x, y, width, height in pixels
    glm::vec4 color{1.0f};         // straight (not premultiplied) RGBA, 0..1; alpha already
                                   // multiplied by canvas-group alpha
    glm::vec4 clip{0.0f};          // scissor rect x, y, w, h; w <= 0 means none
    float rotationDeg = 0.0f;      // about the rect's centre, counter-clockwise on screen (rects only)
    // Rect
    std::string sprite;            // asset path of an image ("UI/coin.png"); empty: plain colour
    float cornerRadius = 0.0f;     // pixels; rounded panels
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f;       // 0..1
    int fillOrigin = 0;            // horizontal: 0 left, 1 right; radial: 0 top, 1 right, 2 bottom, 3 left
    bool fillClockwise = true;
    // Text
    std::string text;              // UTF-8, may contain '\n'
    std::string font;              // "bold" (default) or "black"
    float fontSize = 32.0f;        // pixels (em size)
    TextAlign align = TextAlign::Center;
    TextVAlign valign = TextVAlign::Middle;
    glm::vec4 outlineColor{0.0f};  // alpha 0: no outline
    float outlineWidth = 0.0f;     // pixels
    glm::vec4 shadowColor{0.0f};   // alpha 0: no shadow
    glm::vec2 shadowOffset{0.0f};  // pixels, +y down
};

struct DrawList2D {
    std::vector<DrawCmd2D> cmds;
    size_t used = 0;  // commands in use this frame; cmds beyond are kept for reuse
    void Clear() { used = 0; }
    DrawCmd2D& Add() {
        if (used == cmds.size()) cmds.emplace_back();
        DrawCmd2D& c = cmds[used++];
        c = DrawCmd2D{};
        return c;
    }
};

// The frame's overlay list.
DrawList2D& OverlayDrawList();

}  // namespace engine
