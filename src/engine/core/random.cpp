/*
 * Keeps one global generator state and turns its 64-bit outputs into integers, floats and vectors.
 * Each draw goes through NextU64 and advances that shared state, so the order and number of calls
 * decide what later callers get. Access is unsynchronized: callers must not draw from two threads
 * at once.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {
namespace {

// xoshiro256** seeded through splitmix64.
struct State {
    uint64_t s[4];
};
State g_state;

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Seeds during static initialization, because xoshiro with an all-zero state would return zero for
// good.
struct Seeder {
    Seeder() { Random::Seed(0x5eed); }
} g_seeder;

}  // namespace

void Random::Seed(uint64_t seed) {
    uint64_t x = seed;
    for (auto& v : g_state.s) v = SplitMix(x);
}

uint64_t Random::NextU64() {
    uint64_t* s = g_state.s;
    const uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits because the span can exceed int: from -2000000000 to 2000000000 it is
    // 4000000000.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(NextU64() % span));
}

int Random::RangeInclusive(int lo, int hi) {
    if (hi < lo) return lo;
    return static_cast<int>(lo + static_cast<int64_t>(NextU64() % (static_cast<uint64_t>(
                                                                       static_cast<int64_t>(hi) - lo) +
                                                                   1)));
}

float Random::Value() {
    // 24 random bits over [0, 1] inclusive of both ends.
    return static_cast<float>(NextU64() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

glm::vec2 Random::InsideUnitCircle() {
    // Points of the square outside the circle are rejected, which keeps the density even but makes
    // the number of draws vary.
    for (;;) {
        glm::vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 Random::InsideUnitSphere() {
    for (;;) {
        glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 Random::OnUnitSphere() {
    for (;;) {
        glm::vec3 p = InsideUnitSphere();
        const float l = glm::length(p);
        // Very short vectors are drawn again, since dividing by a length near zero would blow up
        // rounding error.
        if (l > 1e-4f) return p / l;
    }
}

}  // namespace engine
