/*
 * Computes where units stand in the crowd's disc and how wide that disc is. InitSinCosValue must
 * fill the direction table before RandomRaduisPosition can find a place, since an empty table
 * offers no candidates. UpdateRangeShow sets currentRange, which the search divides into rings,
 * and fullCount carries the starting ring from one needOut search to the next.
 */
#include "crowd/crowd_formation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/mathf.h"
#include "engine/core/random.h"

namespace game {

void CrowdFormation::InitSinCosValue(int count) {
    CosSinList.clear();
    if (count <= 0) return;
    CosSinList.reserve(static_cast<size_t>(count));
    // With 15 entries the step is 24 degrees, so entry 1 is about (0.914, 0.407).
    const float step = 360.0f / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        const float theta = step * static_cast<float>(i) * engine::kDeg2Rad;
        CosSinList.emplace_back(std::cos(theta), std::sin(theta));
    }
}

float CrowdFormation::DistanceXZ(const glm::vec3& a, const glm::vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

bool CrowdFormation::IsEmptyPosition(const glm::vec3& position, float raduis,
                                     std::span<const glm::vec3> members) {
    // Squared distances: the same answer as comparing lengths, without a root per member.
    const float r2 = raduis * raduis;
    for (const glm::vec3& m : members) {
        const float dx = m.x - position.x;
        const float dz = m.z - position.z;
        // The test is strict: a member exactly raduis away does not block the place, and with no
        // members every place is free.
        if (dx * dx + dz * dz < r2) return false;
    }
    return true;
}

glm::vec3 CrowdFormation::RandomRaduisPosition(const glm::vec3& center, float raduis, int times,
                                               int maxCount, bool needOut,
                                               std::span<const glm::vec3> members) {
    const float R = currentRange;
    glm::vec3 result(0.0f);
    int k0 = 1;
    if (needOut) {
        // Rings 0 to 3 are resumed directly, while a search that last succeeded at ring 4 or
        // beyond starts again at 2, so places freed further in are tried again.
        k0 = fullCount < 4 ? fullCount : 2;
        fullCount = k0;
    }
    // More directions than the table holds would read past it.
    const int directions = std::min(maxCount, static_cast<int>(CosSinList.size()));
    int found = -1;
    if (times > 0) {
        // With R 2.5 and times 5 the rings lie 0.5 apart, so ring 2 is 1.0 from the centre.
        const float step = R / static_cast<float>(times);
        for (int k = k0; k <= times && found < 0; ++k) {
            const float r = step * static_cast<float>(k);
            for (int i = 0; i < directions; ++i) {
                const glm::vec3 candidate(center.x + r * CosSinList[i].x, center.y,
                                          center.z + r * CosSinList[i].y);
                if (IsEmptyPosition(candidate, raduis, members)) {
                    result = candidate;
                    found = k;
                    break;
                }
            }
        }
    }
    // A failed search stores its own starting ring, so the next one begins no further out.
    if (needOut) fullCount = found >= 0 ? found : k0;

    const bool isZero = result == glm::vec3(0.0f);
    // When R is smaller than raduis, a needOut search drops the place it found and uses the random
    // ring; without needOut the result is returned either way.
    if (raduis > 0.0f && static_cast<int>(R / raduis) >= 1 && !isZero) return result;
    if (!needOut) return result;
    // For R 3 the offset is between 1.5 and 2 long.
    return center + RandomOffset(2.0f * R / 3.0f, R / 2.0f);
}

glm::vec3 CrowdFormation::RandomOffset(float OuterRing, float InnerRing) {
    // The crowd's rings (R/2 .. 2R/3) accept about one draw in seven; the cap only matters for
    // a ring too thin to hit, which then gives a point on the outer circle.
    constexpr int kMaxDraws = 10000;
    if (OuterRing > 0.0f && InnerRing <= OuterRing) {
        const float o2 = OuterRing * OuterRing;
        const float i2 = InnerRing * InnerRing;
        for (int n = 0; n < kMaxDraws; ++n) {
            const float x = engine::Random::Range(-OuterRing, OuterRing);
            const float z = engine::Random::Range(-OuterRing, OuterRing);
            const float d2 = x * x + z * z;
            // Drawing from the square and rejecting misses spreads the points evenly over the
            // ring's area.
            if (d2 >= i2 && d2 <= o2) return {x, -1.0f, z};
        }
    }
    const float a = engine::Random::Range(0.0f, 2.0f * engine::kPi);
    // A negative outer radius is treated as 0, leaving just the drop of one unit.
    const float r = std::max(OuterRing, 0.0f);
    return {r * std::cos(a), -1.0f, r * std::sin(a)};
}

bool CrowdFormation::UpdateRangeShow(int n, float* rangeScale) {
    // Small crowds return before anything is written, so rangeScale keeps the caller's value.
    if (n <= kSmallCrowd) return false;
    startRange = kGrowthRange;
    const float l = std::log(static_cast<float>(n) + 3.0f);
    if (rangeScale) *rangeScale = (kGrowthRange / kStartRange) * l;
    // For 6 members l is ln 9, about 2.197, giving a radius near 3.08 and a scale near 1.23. The
    // scale is the radius divided by kStartRange, so both must change together.
    currentRange = kGrowthRange * l;
    return true;
}

glm::vec3 CrowdFormation::GroundPosition(const glm::vec3& pos, const glm::vec3& back,
                                         const glm::vec3& centre, const glm::vec3& front) {
    float y = pos.y;
    if (pos.z < back.z) {
        y = back.y;
    } else if (pos.z > front.z) {
        y = front.y;
    } else if (pos.z < centre.z) {
        // Here back.z <= pos.z < centre.z, so the divisor is positive. With back at z -4, height
        // 0, and centre at z 0, height 1, a unit at z -1 gets height 0.75.
        y = back.y + engine::Clamp01((pos.z - back.z) / (centre.z - back.z)) * (centre.y - back.y);
    } else if (front.z > centre.z) {
        y = centre.y +
            engine::Clamp01((pos.z - centre.z) / (front.z - centre.z)) * (front.y - centre.y);
    } else {
        // Front and centre at the same depth: no slope to interpolate along.
        y = centre.y;
    }
    return {pos.x, y, pos.z};
}

}  // namespace game
