// engine/render — fonts: FreeType glyphs rendered once into a signed-distance-field atlas, so one
// atlas serves every size and outlines and shadows come from the shader.
//
// The CPU side (loading, metrics, layout) works without a window, so headless runs can measure
// text (the UI's layout and link hit-testing need it). The atlas texture is made on first draw.
//
// Files: "fonts/LeagueSpartan-Bold.otf", "fonts/LeagueSpartan-Black.otf" and
// "fonts/DejaVuSans.ttf" from the asset roots (the build copies them in), else from the system
// font folders. A glyph the font lacks is taken from DejaVu Sans. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

// One glyph of laid-out text: a quad in the caller's pixel space (+y down) and its atlas
// rectangle in texels.
struct PlacedGlyph {
    float x0, y0, x1, y1;  // pixels
    float u0, v0, u1, v1;  // atlas texels (divide by FontAtlas width/height)
};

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

    // Below the baseline, as a positive distance.
    float Descent(float size) const;
    // Height of capital letters above the baseline (vertical centring of game labels).
    float CapHeight(float size) const;
    // Appends the glyphs of one line (no '\n' handling) starting at pen position x on `baseline`.
    // Glyphs missing from the atlas are rendered into it now (CPU only). Returns the pen's end x.
    float LayoutLine(std::string_view utf8, float size, float x, float baseline,
                     std::vector<PlacedGlyph>& out) const;

    virtual ~Font() = default;

    struct Impl;  // font.cpp's

protected:
    Font() = default;
    Impl* impl_ = nullptr;  // owned by the font cache in font.cpp
};

// The one glyph atlas shared by every font: single-channel distance values, 0.5 on the outline,
// above inside. A glyph is rendered at kBaseSize pixels per em with kSpread pixels of distance
// on each side, so the shader finds the edge at any size.
struct FontAtlas {
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 1024;
    static constexpr int kBaseSize = 48;
    static constexpr int kSpread = 8;
    const uint8_t* pixels;  // kWidth * kHeight bytes, rows top to bottom
    uint64_t version;       // rises whenever pixels change (upload again)
};
FontAtlas GetFontAtlas();

// Decodes one code point from `s` at `i` (advancing i); malformed bytes give U+FFFD.
uint32_t DecodeUtf8(std::string_view s, size_t& i);

}  // namespace engine
