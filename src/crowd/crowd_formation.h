// The geometry of a crowd's disc: the table of placement directions, the search for a free place
// around the ring centre, the radius that grows with the crowd's size, and the ground height under
// a unit on a slope. Plain data and arithmetic, no scene objects: PlayerGroupControl owns one and
// hands it the members' local positions (in the crowd's frame), so it is tested on its own.
//
// Places are searched on rings: ring k of `times` lies k·R/times from the centre, and on each ring
// the `maxCount` directions of the table are tried in order (entry 0 is local +x, the angle grows
// toward local +z). A place is free when no member stands nearer than `raduis` on the ground plane.
// A search that may fall back (needOut) starts at the ring where the previous one succeeded, so a
// growing crowd fills its disc from the inside out without retrying the full inner rings each
// time.
//
// Cost: a search is O(rings × directions × members); with 15 directions, at most 6 rings and at
// most 300 visible members it stays bounded, and it allocates nothing.
#pragma once

#include <glm/glm.hpp>
#include <span>
#include <vector>

namespace game {

class CrowdFormation {
  public:
    static constexpr float kStartRange = 2.5f;
    // Once the crowd has more than this many members, the radius follows the log curve.
    static constexpr int kSmallCrowd = 5;
    static constexpr float kGrowthRange = 1.4f;

    float startRange = kStartRange;
    float currentRange = kStartRange;  // the crowd's radius R
    int fullCount = 0;                 // ring at which the next needOut search starts
    int angleCount = 15;
    std::vector<glm::vec2> CosSinList;

    // Fills the direction table with `count` entries: (cos θ, sin θ), θ = 360/count · i degrees,
    // computed in float.
    void InitSinCosValue(int count);

    // False when any member's ground-plane distance to `position` is below `raduis`.
    static bool IsEmptyPosition(const glm::vec3& position, float raduis,
                                std::span<const glm::vec3> members);

    // A free place near `center`; the zero vector means nothing was found (only possible without
    // needOut, or when R is below `raduis`). With needOut a full disc gives a random place in the
    // annulus between R/2 and 2R/3, lowered by one unit (the unit's height rule lifts it).
    glm::vec3 RandomRaduisPosition(const glm::vec3& center, float raduis, int times, int maxCount,
                                   bool needOut, std::span<const glm::vec3> members);

    // A random ground offset with InnerRing <= length <= OuterRing, y = -1, drawn from
    // engine::Random until one fits; a ring that cannot be hit (inner > outer, or too thin) gives
    // a point on the outer circle instead of looping for ever.
    static glm::vec3 RandomOffset(float OuterRing, float InnerRing);

    // The radius after a change to `n` members. Returns true (and the ring's display scale in
    // `rangeScale`) when the radius was recomputed; a crowd of 5 or fewer keeps its last radius.
    bool UpdateRangeShow(int n, float* rangeScale = nullptr);

    // Height of the ground under local `pos` from the back, centre and front ground points
    // (local positions), interpolated along z and held beyond the ends.
    static glm::vec3 GroundPosition(const glm::vec3& pos, const glm::vec3& back,
                                    const glm::vec3& centre, const glm::vec3& front);

    // Ground-plane distance.
    static float DistanceXZ(const glm::vec3& a, const glm::vec3& b);
};

}  // namespace game
