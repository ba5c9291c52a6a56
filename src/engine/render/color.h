// engine/render — a colour: straight RGBA, each 0..1, in display (not linear) values.
//
// Written in data files as "#RRGGBB", "#RRGGBBAA" or an array [r, g, b] / [r, g, b, a] of 0..1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace engine {

struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    Color(const glm::vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
    operator glm::vec4() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;

    // "#RRGGBB" or "#RRGGBBAA"; nullopt when malformed.
    static std::optional<Color> FromHex(std::string_view hex);
    // Any of the data forms above; on failure nullopt and `error` says what is wrong.
    static std::optional<Color> FromJson(const nlohmann::json& j, std::string* error = nullptr);
};

}  // namespace engine
