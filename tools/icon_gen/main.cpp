// ck_icon_gen — draws the interface's icons as PNG files.
//
//   ck_icon_gen OUT_DIR     writes OUT_DIR/coin.png, circle.png, ring.png, star.png
//
// Shapes are computed with 4 × 4 supersampling for smooth edges. The white shapes (circle, ring,
// star) are tinted by the image colour that shows them; the coin carries its own gold.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr int kSize = 128;
constexpr int kSamples = 4;

struct Rgba {
    float r, g, b, a;
};

// `shade(x, y)` gets coordinates in -1..1 (y up) and returns a straight-alpha colour.
std::vector<uint8_t> Render(const std::function<Rgba(float, float)>& shade) {
    std::vector<uint8_t> px(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float u = ((x + (sx + 0.5f) / kSamples) / kSize) * 2.0f - 1.0f;
                    const float v = 1.0f - ((y + (sy + 0.5f) / kSamples) / kSize) * 2.0f;
                    const Rgba c = shade(u, v);
                    r += c.r * c.a;  // average premultiplied, so edges do not darken
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            const float n = kSamples * kSamples;
            uint8_t* p = &px[(y * kSize + x) * 4];
            const float alpha = a / n;
            auto chan = [&](float premul) {
                return static_cast<uint8_t>(std::lround(std::clamp(alpha > 0 ? premul / a : 0.0f, 0.0f, 1.0f) * 255));
            };
            p[0] = chan(r);
            p[1] = chan(g);
            p[2] = chan(b);
            p[3] = static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255));
        }
    }
    return px;
}

Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Coin(float x, float y) {
    const float d = std::sqrt(x * x + y * y);
    if (d > 0.94f) return {0, 0, 0, 0};
    const Rgba rim{0.80f, 0.52f, 0.05f, 1}, face{1.00f, 0.80f, 0.20f, 1}, light{1.00f, 0.92f, 0.55f, 1};
    if (d > 0.80f) return rim;
    // The face brightens towards the upper left; an inner ring and an embossed bar mark it a coin.
    Rgba c = Mix(face, light, std::clamp((-x + y) * 0.4f + 0.3f, 0.0f, 1.0f));
    if (d > 0.66f && d < 0.72f) c = Mix(c, rim, 0.6f);
    if (std::abs(x) < 0.12f && std::abs(y) < 0.38f) c = Mix(c, rim, 0.75f);
    const float hx = x + 0.38f, hy = y - 0.40f;
    if (hx * hx + hy * hy < 0.012f) c = Mix(c, {1, 1, 1, 1}, 0.8f);
    return c;
}

Rgba Circle(float x, float y) { return {1, 1, 1, x * x + y * y <= 0.94f * 0.94f ? 1.0f : 0.0f}; }

Rgba Ring(float x, float y) {
    const float d = std::sqrt(x * x + y * y);
    return {1, 1, 1, d <= 0.94f && d >= 0.72f ? 1.0f : 0.0f};
}

Rgba Star(float x, float y) {
    // Inside a five-pointed star: the point's angle folded into one of ten sectors.
    const float kPi = 3.14159265f;
    const float r = std::sqrt(x * x + y * y);
    float ang = std::atan2(x, y);  // 0 at the top
    const float sector = 2 * kPi / 10;
    ang = std::fmod(std::abs(ang), 2 * sector);
    if (ang > sector) ang = 2 * sector - ang;
    const float outer = 0.94f, inner = 0.40f;
    // The edge from the outer point (angle 0) to the inner corner (angle sector).
    const float px = 0, py = outer, qx = inner * std::sin(sector), qy = inner * std::cos(sector);
    const float sx = r * std::sin(ang), sy = r * std::cos(ang);
    const float side = (qx - px) * (sy - py) - (qy - py) * (sx - px);
    return {1, 1, 1, side <= 0 ? 1.0f : 0.0f};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ck_icon_gen OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::pair<const char*, Rgba (*)(float, float)> icons[] = {
        {"coin", Coin}, {"circle", Circle}, {"ring", Ring}, {"star", Star}};
    for (const auto& [name, shade] : icons) {
        const auto px = Render(shade);
        const std::string file = (dir / (std::string(name) + ".png")).string();
        if (!stbi_write_png(file.c_str(), kSize, kSize, 4, px.data(), kSize * 4)) {
            std::fprintf(stderr, "ck_icon_gen: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
