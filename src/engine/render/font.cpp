/*
 * Opens font faces with FreeType, measures and lays out UTF-8 text, and draws each glyph once into
 * a shared distance-field atlas. The text methods of Font decode a code point, let Pick choose a
 * face and glyph index, and scale that glyph's advance, kept in ems, by the size asked for.
 * LayoutLine also goes through FontSystem::Glyph, which draws a glyph into the atlas on first use.
 * All state sits in one FontSystem, made on first use and unlocked, so even the const methods of
 * Font fill shared caches. Because layout can change the atlas, GetFontAtlas has to be called
 * after it to see the new glyphs.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "engine/assets/assets.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// Squared distance transform of one line (Felzenszwalb and Huttenlocher): f holds 0 at the
// pixels searched for and a large value elsewhere; d receives the squared distance to the
// nearest of them. v and z are scratch of n and n + 1 entries.
void DistanceLine(const float* f, float* d, int n, int* v, float* z) {
    // Builds the lower envelope of the parabolas (x - q)² + f[q]: v[k] is the pixel the k-th one
    // is rooted at, and it is the lowest between z[k] and z[k + 1]. For f = {0, 1e20, 1e20, 0} the
    // envelope ends with roots 0 and 3 meeting at 1.5, which gives d = {0, 1, 1, 0}.
    int k = 0;
    v[0] = 0;
    z[0] = -1e20f;
    z[1] = 1e20f;
    for (int q = 1; q < n; ++q) {
        // Where the parabola of q crosses the last one kept; from there on to the right, q is the
        // lower.
        float sq = ((f[q] + q * q) - (f[v[k]] + v[k] * v[k])) / (2.0f * (q - v[k]));
        // A crossing at or before the start of the last parabola's range means that one is nowhere
        // lowest, so it is dropped. k cannot fall below 0: with f between 0 and 1e20 the crossing
        // stays near -5e19 at the least, above z[0].
        while (sq <= z[k]) {
            --k;
            sq = ((f[q] + q * q) - (f[v[k]] + v[k] * v[k])) / (2.0f * (q - v[k]));
        }
        ++k;
        v[k] = q;
        z[k] = sq;
        z[k + 1] = 1e20f;
    }
    // The second sweep only moves k forward, as q rises, so the whole line takes linear time.
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        d[q] = (q - v[k]) * (q - v[k]) + f[v[k]];
    }
}

// Squared distance from every pixel of a w × h grid to the nearest pixel where `target` holds.
std::vector<float> DistanceField(const std::vector<uint8_t>& target, int w, int h) {
    // One set of scratch arrays serves both columns and rows, hence the longer side.
    const int n = std::max(w, h);
    std::vector<float> grid(static_cast<size_t>(w) * h), f(n), d(n), z(n + 1);
    std::vector<int> v(n);
    for (size_t i = 0; i < grid.size(); ++i) grid[i] = target[i] ? 0.0f : 1e20f;
    // Squared distance splits into a vertical and a horizontal part, so a pass over the columns
    // followed by one over the rows on its result gives the exact two-dimensional value. If no
    // pixel is a target, the large value stays everywhere.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[y] = grid[static_cast<size_t>(y) * w + x];
        DistanceLine(f.data(), d.data(), h, v.data(), z.data());
        for (int y = 0; y < h; ++y) grid[static_cast<size_t>(y) * w + x] = d[y];
    }
    for (int y = 0; y < h; ++y) {
        float* row = &grid[static_cast<size_t>(y) * w];
        // The row is copied out first because DistanceLine still reads f while it writes d, and
        // here d is the row itself.
        std::copy(row, row + w, f.begin());
        DistanceLine(f.data(), row, w, v.data(), z.data());
    }
    return grid;
}

struct FontFile {
    const char* name;       // "bold", "black", "regular"
    const char* file;       // under fonts/ in the asset roots
    const char* systemPath; // where the Debian package puts it
};

// Open is given these by position: 0 and 1 in Get, 2 in Regular. Keep the order in step with both.
constexpr FontFile kFiles[] = {
    {"bold", "LeagueSpartan-Bold.otf", "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf"},
    {"black", "LeagueSpartan-Black.otf", "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf"},
    {"regular", "DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
};

// What the cache keeps for one glyph. An entry with valid false is kept as well, for blank glyphs
// such as a space and for those that failed to load or found no room, so they are not tried again.
struct AtlasGlyph {
    bool valid = false;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texels
    float left = 0, top = 0;               // base-size pixels from the pen position
};

// An open FreeType face with its metrics divided by the units per em, so a value times the pixel
// size gives pixels. FontSystem owns it and releases the FT_Face.
struct Face {
    FT_Face face = nullptr;
    int index = 0;  // in the system's face list (part of the glyph key)
    float upem = 1000.0f;
    float ascender = 0.8f, descender = 0.2f, height = 1.2f, capHeight = 0.7f;  // in ems
    std::unordered_map<uint32_t, FT_UInt> glyphIndex;
    std::unordered_map<FT_UInt, float> advance;  // ems

    // Index 0 is FreeType's answer for a character the face lacks; it is cached like any other.
    FT_UInt Index(uint32_t cp) {
        auto it = glyphIndex.find(cp);
        if (it != glyphIndex.end()) return it->second;
        const FT_UInt gi = FT_Get_Char_Index(face, cp);
        glyphIndex.emplace(cp, gi);
        return gi;
    }
    // Read unscaled and unhinted, so one cached value serves every size: 500 units at 1000 per em
    // is 0.5 em, or 16 pixels at size 32. A glyph that cannot be loaded is cached with advance 0.
    float Advance(FT_UInt gi) {
        auto it = advance.find(gi);
        if (it != advance.end()) return it->second;
        float a = 0.0f;
        if (FT_Load_Glyph(face, gi, FT_LOAD_NO_SCALE) == 0) {
            a = static_cast<float>(face->glyph->advance.x) / upem;
        }
        advance.emplace(gi, a);
        return a;
    }
};

struct FontSystem;
FontSystem& System();

}  // namespace

// The faces behind one Font. Both pointers are borrowed from FontSystem::faces, and both are null
// when no font file could be opened.
struct Font::Impl {
    Face* primary = nullptr;
    Face* fallback = nullptr;

    // The face that draws `cp` and its glyph index (the primary's missing-glyph box when no face
    // has it).
    std::pair<Face*, FT_UInt> Pick(uint32_t cp) const {
        if (primary) {
            if (FT_UInt gi = primary->Index(cp)) return {primary, gi};
        }
        if (fallback && fallback != primary) {
            if (FT_UInt gi = fallback->Index(cp)) return {fallback, gi};
        }
        // With no face at all this returns a null face, which callers must check before using it.
        return {primary ? primary : fallback, 0};
    }
};

namespace {

// Gives the cache a Font it can construct, since Font's constructor is protected. The Impl is not
// owned here; FontSystem::impls holds it.
class FontImpl final : public Font {
public:
    explicit FontImpl(Font::Impl* impl) { impl_ = impl; }
    Font::Impl* GetImpl() const { return impl_; }
};

// Owns the FreeType library, the faces, the fonts and the atlas. Nothing is removed before the
// destructor runs, so the pointers handed out stay good until then.
struct FontSystem {
    FT_Library lib = nullptr;
    std::vector<std::unique_ptr<Face>> faces;
    std::vector<std::unique_ptr<Font::Impl>> impls;
    std::unordered_map<std::string, std::unique_ptr<FontImpl>> fonts;
    Face* regular = nullptr;
    bool regularTried = false;

    // Zero means far outside a glyph, so texels not yet drawn and the gaps between glyphs show
    // nothing.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(FontAtlas::kWidth * FontAtlas::kHeight, 0);
    uint64_t version = 1;
    // Top-left corner of the next free place and the height of the current row. Starting at 1
    // leaves an empty texel along the atlas border.
    int shelfX = 1, shelfY = 1, shelfH = 0;
    bool fullReported = false;
    std::unordered_map<uint64_t, AtlasGlyph> glyphs;

    FontSystem() {
        if (FT_Init_FreeType(&lib) != 0) {
            log::Error("FreeType could not be started: text will not be drawn or measured");
            lib = nullptr;
            return;
        }
        FT_Int spread = FontAtlas::kSpread;
        FT_Property_Set(lib, "sdf", "spread", &spread);
    }
    ~FontSystem() {
        // Faces go before the library, because FT_Done_FreeType destroys the faces still open and
        // their handles would then be stale.
        for (auto& f : faces) FT_Done_Face(f->face);
        if (lib) FT_Done_FreeType(lib);
    }

    // Tries the asset roots first, then the system path. Returns null after logging when neither
    // has the file or it cannot be read, and null without a message when FreeType did not start.
    Face* Open(const FontFile& ff) {
        if (!lib) return nullptr;
        std::string path;
        if (auto p = Assets::Resolve(std::string("fonts/") + ff.file)) {
            path = *p;
        } else if (std::error_code ec; std::filesystem::is_regular_file(ff.systemPath, ec)) {
            path = ff.systemPath;
        } else {
            log::Error("font \"{}\" not found: neither fonts/{} in the assets nor {} (install "
                       "fonts-league-spartan and fonts-dejavu-core)",
                       ff.name, ff.file, ff.systemPath);
            return nullptr;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) {
            log::Error("font file {} could not be read", path);
            return nullptr;
        }
        auto f = std::make_unique<Face>();
        f->face = face;
        // The position in the list, taken before the push, so it is unique and can serve in the
        // glyph key.
        f->index = static_cast<int>(faces.size());
        f->upem = face->units_per_EM > 0 ? static_cast<float>(face->units_per_EM) : 1000.0f;
        f->ascender = static_cast<float>(face->ascender) / f->upem;
        // FreeType gives the descender as negative below the baseline; it is stored here as a
        // positive distance.
        f->descender = static_cast<float>(-face->descender) / f->upem;
        f->height = static_cast<float>(face->height) / f->upem;
        // The height of "H" stands for all capitals; a face without it gets nine tenths of its
        // ascender.
        if (FT_UInt h = FT_Get_Char_Index(face, 'H'); h && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE) == 0) {
            f->capHeight = static_cast<float>(face->glyph->metrics.horiBearingY) / f->upem;
        } else {
            f->capHeight = f->ascender * 0.9f;
        }
        faces.push_back(std::move(f));
        // The faces are held by unique_ptr, so this pointer survives the vector growing.
        return faces.back().get();
    }

    Face* Regular() {
        if (!regularTried) {
            // Set before the attempt, so a missing file is looked for and logged once, though
            // several fonts ask for this face.
            regularTried = true;
            regular = Open(kFiles[2]);
        }
        return regular;
    }

    const Font* Get(std::string_view name) {
        std::string key(name);
        // Unknown names share one cache entry instead of adding a new font for each spelling.
        if (key != "bold" && key != "black") key = "regular";
        if (auto it = fonts.find(key); it != fonts.end()) return it->second.get();
        auto impl = std::make_unique<Font::Impl>();
        if (key == "regular") {
            impl->primary = Regular();
        } else {
            impl->primary = Open(key == "bold" ? kFiles[0] : kFiles[1]);
            impl->fallback = Regular();
            // When the named file is missing both pointers are the same face, and Pick then skips
            // the second lookup. Both may be null; the Font returned is still not null.
            if (!impl->primary) impl->primary = impl->fallback;
        }
        auto font = std::make_unique<FontImpl>(impl.get());
        impls.push_back(std::move(impl));
        const Font* raw = font.get();
        fonts.emplace(key, std::move(font));
        return raw;
    }

    // Returns the cached glyph, drawing it on first use. The reference stays valid as more glyphs
    // are added, since unordered_map does not move its elements.
    const AtlasGlyph& Glyph(Face* face, FT_UInt gi) {
        // Face index in the high 32 bits, glyph index in the low ones, as two faces use the same
        // glyph indices for different shapes.
        const uint64_t key = (static_cast<uint64_t>(face->index) << 32) | gi;
        auto it = glyphs.find(key);
        if (it != glyphs.end()) return it->second;
        AtlasGlyph g;
        // The distance field comes from a coverage image drawn kOversample times larger, not from
        // FreeType's outline-based field: fonts draw some glyphs ("2", "R") with overlapping
        // contours, which that one shows as blots inside the stroke, while coverage fills them
        // right.
        constexpr int kOversample = 4;
        FT_Set_Pixel_Sizes(face->face, 0, FontAtlas::kBaseSize * kOversample);
        if (FT_Load_Glyph(face->face, gi, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING) == 0 &&
            FT_Render_Glyph(face->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_GlyphSlot slot = face->face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            const int bw = static_cast<int>(bm.width), bh = static_cast<int>(bm.rows);
            const int pad = FontAtlas::kSpread * kOversample;
            // Padded size in atlas texels, rounded up so the large grid holds the whole bitmap:
            // 100 pixels wide with 32 of padding on each side gives w = 41 and hw = 164, while 101
            // gives 42 and 168.
            const int w = (bw + 2 * pad + kOversample - 1) / kOversample;
            const int h = (bh + 2 * pad + kOversample - 1) / kOversample;
            // The empty check comes first because Place uses up atlas room as soon as it succeeds.
            if (bw > 0 && bh > 0 && Place(w, h, g)) {
                const int hw = w * kOversample, hh = h * kOversample;
                std::vector<uint8_t> inside(static_cast<size_t>(hw) * hh, 0);
                for (int y = 0; y < bh; ++y) {
                    // Rows are stepped by pitch, not by width, since FreeType may pad them.
                    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                    for (int x = 0; x < bw; ++x)
                        inside[static_cast<size_t>(y + pad) * hw + x + pad] = src[x] >= 128;
                }
                std::vector<uint8_t> outside(inside.size());
                for (size_t i = 0; i < inside.size(); ++i) outside[i] = !inside[i];
                const std::vector<float> toInside = DistanceField(inside, hw, hh);
                const std::vector<float> toOutside = DistanceField(outside, hw, hh);
                const int x0 = static_cast<int>(g.u0), y0 = static_cast<int>(g.v0);
                // Maps the spread to the byte range. At 4 times 8 texels, d = 32 gives 1, d = -32
                // gives 0, and d = 16 gives 0.75, stored as 191.
                const float scale = 1.0f / (2.0f * FontAtlas::kSpread * kOversample);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        // Sampled at the texel's centre, in large pixels from the edge, + inside.
                        const size_t i = static_cast<size_t>(y * kOversample + kOversample / 2) * hw +
                                         x * kOversample + kOversample / 2;
                        // The outline runs halfway between an inside pixel and its outside
                        // neighbour. Their centres are 1 apart, so taking off half a pixel gives
                        // +0.5 and -0.5 on the two sides instead of a jump from 1 to -1.
                        const float d = inside[i] ? std::sqrt(toOutside[i]) - 0.5f
                                                  : 0.5f - std::sqrt(toInside[i]);
                        const float value = std::clamp(0.5f + d * scale, 0.0f, 1.0f);
                        pixels[static_cast<size_t>(y0 + y) * FontAtlas::kWidth + x0 + x] =
                            static_cast<uint8_t>(value * 255.0f + 0.5f);
                    }
                }
                // The quad starts at the padding, not at the ink: a bitmap_left of 8 gives (8 -
                // 32) / 4 = -6.
                g.left = static_cast<float>(slot->bitmap_left - pad) / kOversample;
                g.top = static_cast<float>(slot->bitmap_top + pad) / kOversample;
                g.valid = true;
                // Raised only when pixels were written, so blank glyphs cause no new upload.
                ++version;
            }
        }
        return glyphs.emplace(key, g).first->second;
    }

    // Shelf packing: glyphs go left to right in rows as tall as the tallest glyph of the row.
    bool Place(int w, int h, AtlasGlyph& g) {
        // Each glyph keeps an empty texel to its right and below, so sampling at its edge does not
        // pick up a neighbour. A width of 41 placed at 1 covers 1 to 41, and the next glyph starts
        // at 43.
        if (shelfX + w + 1 > FontAtlas::kWidth) {
            shelfX = 1;
            shelfY += shelfH + 1;
            shelfH = 0;
        }
        if (shelfY + h + 1 > FontAtlas::kHeight || w + 2 > FontAtlas::kWidth) {
            if (!fullReported) {
                fullReported = true;
                log::Error("the glyph atlas is full: further new characters are not drawn");
            }
            return false;
        }
        g.u0 = static_cast<float>(shelfX);
        g.v0 = static_cast<float>(shelfY);
        g.u1 = static_cast<float>(shelfX + w);
        g.v1 = static_cast<float>(shelfY + h);
        shelfX += w + 1;
        shelfH = std::max(shelfH, h);
        return true;
    }
};

FontSystem& System() {
    static FontSystem s;
    return s;
}

}  // namespace

// Requires i < s.size(), as the first byte is read unchecked. Every path moves i forward by at
// least one, so loops over malformed text still end. The bytes E2 82 AC build up 0x2, 0x82 and
// 0x20AC, and i moves by 3.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = byte(i);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        // A continuation byte with no lead before it, or a byte from 0xF8 up, is skipped alone.
        ++i;
        return 0xFFFD;
    }
    // A sequence cut short (by the end or by a byte that does not continue it) is one U+FFFD
    // for the bytes read so far; what follows is read as it stands.
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
            // Only the bytes that matched are consumed: in E2 41, i moves by 1 and the "A" is
            // decoded next.
            i += k;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    // Not characters: a longer form than the value needs, a UTF-16 surrogate, past U+10FFFF.
    constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the least value of a two-byte form, so it is refused with both
    // bytes consumed.
    if (cp < kLeast[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0xFFFD;
    return cp;
}

const Font* Font::Get(std::string_view name) { return System().Get(name); }

// The plain sum of advances, without kerning. LayoutLine moves its pen by the same amounts, so the
// two must change together.
float Font::MeasureWidth(std::string_view utf8, float size) const {
    float w = 0.0f;
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t cp = DecodeUtf8(utf8, i);
        auto [face, gi] = impl_->Pick(cp);
        if (face) w += face->Advance(gi) * size;
    }
    return w;
}

void Font::Advances(std::string_view utf8, float size, std::vector<float>& out) const {
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t cp = DecodeUtf8(utf8, i);
        auto [face, gi] = impl_->Pick(cp);
        // Pushes a 0 even without a face, so entry n still belongs to the n-th code point.
        out.push_back(face ? face->Advance(gi) * size : 0.0f);
    }
}

float Font::LineHeight(float size) const {
    // Line metrics come from the primary face alone, so characters taken from the fallback do not
    // change the line spacing. Without a face, fixed proportions keep layouts from collapsing to
    // zero height.
    return impl_->primary ? impl_->primary->height * size : size * 1.2f;
}
float Font::Ascent(float size) const {
    return impl_->primary ? impl_->primary->ascender * size : size * 0.8f;
}
float Font::Descent(float size) const {
    return impl_->primary ? impl_->primary->descender * size : size * 0.2f;
}
float Font::CapHeight(float size) const {
    return impl_->primary ? impl_->primary->capHeight * size : size * 0.7f;
}

float Font::LayoutLine(std::string_view utf8, float size, float x, float baseline,
                       std::vector<PlacedGlyph>& out) const {
    // Glyphs are stored at 48 pixels per em, so size 24 halves them: a glyph 41 texels wide with
    // left = -6 gets a quad 20.5 wide that starts 3 pixels before the pen.
    const float scale = size / static_cast<float>(FontAtlas::kBaseSize);
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t cp = DecodeUtf8(utf8, i);
        auto [face, gi] = impl_->Pick(cp);
        if (!face) continue;
        // Spaces and control characters only move the pen and take no atlas room.
        if (cp > 0x20) {
            const AtlasGlyph& g = System().Glyph(face, gi);
            if (g.valid) {
                PlacedGlyph p;
                p.x0 = x + g.left * scale;
                // top counts upwards from the baseline while y runs down, hence the subtraction.
                p.y0 = baseline - g.top * scale;
                p.x1 = p.x0 + (g.u1 - g.u0) * scale;
                p.y1 = p.y0 + (g.v1 - g.v0) * scale;
                p.u0 = g.u0;
                p.v0 = g.v0;
                p.u1 = g.u1;
                p.v1 = g.v1;
                out.push_back(p);
            }
        }
        x += face->Advance(gi) * size;
    }
    return x;
}

FontAtlas GetFontAtlas() {
    FontSystem& s = System();
    // The pointer stays the same, since the pixel buffer is not resized, but the version is a copy
    // from this moment; ask again after each layout to notice new glyphs.
    return {s.pixels.data(), s.version};
}

}  // namespace engine
