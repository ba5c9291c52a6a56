// engine/core — the one seedable random source. All game randomness goes through it, so the same
// seed and the same input give the same run on every machine (no std distributions, whose results
// differ between standard libraries).
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

class Random {
public:
    static void Seed(uint64_t seed);
    static uint64_t NextU64();
    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // An integer in [lo, hi], both ends included.
    static int RangeInclusive(int lo, int hi);
    // A float in [lo, hi].
    static float Range(float lo, float hi);
    static float Value();  // [0, 1]
    static glm::vec2 InsideUnitCircle();
    static glm::vec3 InsideUnitSphere();
    static glm::vec3 OnUnitSphere();
};

}  // namespace engine
