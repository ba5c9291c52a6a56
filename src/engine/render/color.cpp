/*
 * Parses the colour forms of data files: FromJson passes strings to FromHex and checks arrays
 * itself, and in both a missing alpha stays 1, fully opaque.
 */
#include "engine/render/color.h"

namespace engine {

namespace {
// Either letter case gives 0 to 15; -1 marks any other character, and FromHex then rejects the
// whole string.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<Color> Color::FromHex(std::string_view hex) {
    if (hex.empty() || hex.front() != '#') return std::nullopt;
    hex.remove_prefix(1);
    // Checked before the loop, so reading digits in pairs cannot run past the end.
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < hex.size() / 2; ++i) {
        const int hi = HexDigit(hex[i * 2]), lo = HexDigit(hex[i * 2 + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "80" gives 8 * 16 + 0 = 128, about 0.502; "FF" gives exactly 1.
        v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color(v[0], v[1], v[2], v[3]);
}

std::optional<Color> Color::FromJson(const nlohmann::json& j, std::string* error) {
    // `error` may be null, and is left untouched on success.
    auto fail = [&](const char* why) -> std::optional<Color> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (j.is_string()) {
        if (auto c = FromHex(j.get<std::string>())) return c;
        return fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float v[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return fail("expected colour components as numbers from 0 to 1");
            v[i] = j[i].get<float>();
            // Out-of-range values are refused, not clamped: [255, 0, 0] fails.
            if (v[i] < 0.0f || v[i] > 1.0f) return fail("colour components must be from 0 to 1");
        }
        return Color(v[0], v[1], v[2], v[3]);
    }
    return fail("expected a colour: \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b(, a)] from 0 to 1");
}

}  // namespace engine
