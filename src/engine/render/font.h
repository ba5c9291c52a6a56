// engine/render — fonts: FreeType glyphs rendered once into a signed-distance-field atlas, so one
// atlas serves every size and outlines and shadows come from the shader.
//
// The CPU side (loading, metrics, layout) works without a window, so headless runs can measure
// text (the UI's layout and link hit-testing need it). The atlas texture is made on first draw.
#pragma once

#include <string_view>
#include <vector>

namespace engine {

class Font {
public:
    // "bold" (League Spartan Bold), "black" (League Spartan Black); unknown names and missing
    // font files fall back to DejaVu Sans. Never null.
    static const Font* Get(std::string_view name);

    // Width in pixels of one line of UTF-8 text at `size` pixels per em.
    float MeasureWidth(std::string_view utf8, float size) const;
    float LineHeight(float size) const;  // distance between baselines
    float Ascent(float size) const;
    // The x advance of every code point of `utf8` at `size`, in order (for caret and link
    // hit-testing).
    void Advances(std::string_view utf8, float size, std::vector<float>& out) const;

    virtual ~Font() = default;

protected:
    Font() = default;
};

}  // namespace engine
