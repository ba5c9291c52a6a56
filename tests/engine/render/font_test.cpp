// Font metrics and layout work without a window: the UI measures text in headless runs.
#include <gtest/gtest.h>

#include "engine/render/font.h"

namespace engine {
namespace {

TEST(Font, MetricsScaleWithSizeAndAdvancesAddUpToTheWidth) {
    const Font* f = Font::Get("bold");
    ASSERT_NE(f, nullptr);
    const float w32 = f->MeasureWidth("Level 12", 32.0f);
    EXPECT_GT(w32, 60.0f);
    EXPECT_NEAR(f->MeasureWidth("Level 12", 64.0f), 2.0f * w32, 1e-3f);
    std::vector<float> adv;
    f->Advances("Level 12", 32.0f, adv);
    ASSERT_EQ(adv.size(), 8u);
    float sum = 0.0f;
    for (float a : adv) sum += a;
    EXPECT_NEAR(sum, w32, 1e-3f);
    EXPECT_GT(f->LineHeight(32.0f), f->CapHeight(32.0f));
    EXPECT_GT(f->Ascent(32.0f), f->CapHeight(32.0f) * 0.9f);
    EXPECT_GT(f->Descent(32.0f), 0.0f);
}

TEST(Font, NamesAndMissingGlyphsFallBack) {
    const Font* bold = Font::Get("bold");
    const Font* black = Font::Get("black");
    const Font* other = Font::Get("no-such-font");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(bold, black);
    EXPECT_EQ(other, Font::Get("regular"));
    // League Spartan has no Cyrillic: the letters come from DejaVu Sans instead of vanishing.
    EXPECT_GT(bold->MeasureWidth("Жж", 40.0f), 20.0f);
    std::vector<PlacedGlyph> quads;
    bold->LayoutLine("Жж", 40.0f, 0.0f, 40.0f, quads);
    EXPECT_EQ(quads.size(), 2u);
}

TEST(Font, LayoutPlacesGlyphsAlongTheBaselineAndFillsTheAtlas) {
    const Font* f = Font::Get("bold");
    std::vector<PlacedGlyph> quads;
    const uint64_t before = GetFontAtlas().version;
    const float end = f->LayoutLine("x3 A", 48.0f, 10.0f, 100.0f, quads);
    EXPECT_NEAR(end - 10.0f, f->MeasureWidth("x3 A", 48.0f), 1e-3f);
    ASSERT_EQ(quads.size(), 3u);  // the space has no quad
    for (size_t i = 1; i < quads.size(); ++i) EXPECT_GT(quads[i].x0, quads[i - 1].x0);
    // The capital sits on the baseline: its distance field pads it by the spread on each side.
    const PlacedGlyph& a = quads[2];
    EXPECT_NEAR(a.y1, 100.0f + FontAtlas::kSpread, 2.0f);
    EXPECT_NEAR(100.0f - a.y0 - FontAtlas::kSpread, f->CapHeight(48.0f), 2.0f);
    const FontAtlas atlas = GetFontAtlas();
    EXPECT_GE(atlas.version, before);
    // Distance values: the glyph's centre column crosses the outline (0.5) on its way in.
    const int row = static_cast<int>((a.v0 + a.v1) / 2), x0 = static_cast<int>(a.u0);
    EXPECT_LT(atlas.pixels[row * FontAtlas::kWidth + x0], 64);
    bool inside = false;
    for (int x = x0; x < static_cast<int>(a.u1); ++x) inside |= atlas.pixels[row * FontAtlas::kWidth + x] > 160;
    EXPECT_TRUE(inside);
}

TEST(Font, Utf8DecodingSurvivesBrokenBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> cps;
    };
    const Case cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC!", {0x20AC, '!'}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xC3", {0xFFFD}},             // cut short
        {"\xE2\x28\xA1", {0xFFFD, 0x28, 0xFFFD}},  // bad continuation
        {"\xFF" "a", {0xFFFD, 'a'}},
        {"\xE2" "a", {0xFFFD, 'a'}},             // cut short by a plain character
        {"\xF0\x9F" "ok", {0xFFFD, 'o', 'k'}},
        {"\xC0\x80", {0xFFFD}},                 // a longer form than needed
        {"\xE0\x80\xAF", {0xFFFD}},
        {"\xED\xA0\x80", {0xFFFD}},             // a surrogate half
        {"\xF4\x90\x80\x80", {0xFFFD}},         // past U+10FFFF
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        for (size_t i = 0; i < c.text.size();) got.push_back(DecodeUtf8(c.text, i));
        EXPECT_EQ(got, c.cps) << c.text;
    }
}

}  // namespace
}  // namespace engine
