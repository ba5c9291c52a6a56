// engine/ui — a text label, with optional rich-text markup and link hit-testing.
//
// Sizes are canvas units (the font's em size). The text is laid out in the element's rectangle:
// broken into lines at spaces when `wrap` is on and a line would be wider than the rectangle
// ('\n' always breaks), aligned horizontally per line and vertically as a block. With `autoSize`
// the font shrinks (down to `minFontSize`) until the text fits the rectangle. Outline and shadow
// (colours with alpha 0 turn them off) keep a label readable over the 3D scene.
//
// Rich text (when `richText` is on) understands:
//   <link="target">words</link>   a link: LinkAt() finds it under a point
//   <color=#RRGGBB> or <color=#RRGGBBAA> ... </color>
//   <u> ... </u>   underline        <b> ... </b>   the heavier font ("black")
//   <br>           a line break
// Anything else in angle brackets is shown as it is written. Links are numbered in order of
// appearance; a link's target is its id ("https://..." for the consent text).
//
// Layout is cached and redone only when the text, font, size, rectangle width or flags change.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/graphic.h"

namespace engine {

class Font;

struct TextLink {
    std::string id;    // the link's target, as written in the markup
    std::string text;  // the words shown
};

class Text : public Graphic {
public:
    Text();

    std::string text;
    std::string font = "bold";  // "bold" or "black"
    float fontSize = 48.0f;
    TextAlign alignment = TextAlign::Center;
    TextVAlign verticalAlignment = TextVAlign::Middle;
    glm::vec4 outlineColor{0.0f};
    float outlineWidth = 0.0f;  // canvas units
    glm::vec4 shadowColor{0.0f};
    glm::vec2 shadowOffset{0.0f};  // canvas units, +y down
    bool richText = true;
    bool wrap = true;
    bool autoSize = false;
    float minFontSize = 12.0f;

    const std::string& GetText() const { return text; }
    void SetText(std::string t) { text = std::move(t); }

    // The links of the current text, in order.
    const std::vector<TextLink>& Links();
    // The index of the link under the world-space point (screen pixels, bottom-left origin for
    // a screen-space canvas), or -1 when the point is over no link.
    int FindLinkAt(glm::vec2 worldPoint);
    const TextLink* LinkAt(glm::vec2 worldPoint);
    // The font size in use after autoSize.
    float EffectiveFontSize();
    // Width of the widest line and height of all lines, in canvas units.
    glm::vec2 PreferredSize();

    void Emit(UiDrawContext& ctx, const glm::vec4& tint) override;

    // One piece of a laid-out line in one style; local units, x from the rectangle's left edge,
    // lines counted from the top.
    struct Run {
        std::string text;
        float x = 0.0f;
        float width = 0.0f;
        int line = 0;
        int style = 0;
    };
    struct Style {
        glm::vec4 color{1.0f};
        bool hasColor = false;
        bool underline = false;
        bool bold = false;
        int link = -1;
    };
    const std::vector<Run>& Runs();

private:
    void EnsureLayout();
    void LayoutAt(float size);
    void Parse();
    // The local rectangle of a run (after alignment).
    UiRect RunRect(const Run& r) const;

    // Parsed text: code points in UTF-8 pieces with their style.
    std::vector<std::string> glyphs_;
    std::vector<int> glyphStyle_;
    std::vector<Style> styles_;
    std::vector<TextLink> links_;
    std::string parsedText_;
    bool parsedRich_ = false;
    bool parsed_ = false;

    std::vector<Run> runs_;
    std::vector<float> lineWidths_;
    std::string laidText_;
    std::string laidFont_;
    float laidSize_ = -1.0f;
    float laidWidth_ = -1.0f;
    float laidHeight_ = -1.0f;
    bool laidRich_ = false, laidWrap_ = false, laidAuto_ = false;
    float laidMin_ = 0.0f;
    float effectiveSize_ = 0.0f;
    float lineHeight_ = 0.0f;
    bool overflowed_ = false;
};

}  // namespace engine
