// engine/physics — exact overlap tests between the engine's collider shapes in world space.
//
// Trigger contacts only need a yes/no answer, so they are decided here with closed-form tests
// instead of Bullet's contact manifolds (GJK/EPA), which cost several times more per pair and are
// only needed where bodies must be pushed apart. Internal to engine/physics.
#pragma once

#include <glm/glm.hpp>

namespace engine::physics_detail {

enum class ShapeKind : unsigned char { Box, Sphere, Capsule };

// A collider's shape placed in the world. Box: centre `c`, axes `axes` (columns), half extents
// `half`. Sphere: centre `c`, radius `r`. Capsule: segment `a`–`b`, radius `r`.
struct WorldShape {
    glm::vec3 min{0.0f}, max{0.0f};  // tight world bounds (first: pair tests read them first)
    ShapeKind kind = ShapeKind::Sphere;
    glm::vec3 c{0.0f};
    glm::vec3 a{0.0f}, b{0.0f};
    float r = 0.0f;
    glm::mat3 axes{1.0f};
    glm::vec3 half{0.0f};

    void ComputeBounds();
};

inline bool BoundsOverlap(const WorldShape& s, const WorldShape& t) {
    return s.min.x <= t.max.x && t.min.x <= s.max.x && s.min.y <= t.max.y && t.min.y <= s.max.y &&
           s.min.z <= t.max.z && t.min.z <= s.max.z;
}

// Closest points of segments p1–q1 and p2–q2, as fractions `s` along the first and `t` along
// the second; returns their squared distance. Parallel segments that overlap meet at the middle
// of the overlap, so that two upright capsules touch at mid-height rather than at one end.
float SegmentSegmentClosest(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                            const glm::vec3& q2, float& s, float& t);
// Squared distance between segments p1–q1 and p2–q2.
float SegmentSegmentDistance2(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                              const glm::vec3& q2);
// Squared distance from a point to segment a–b.
float PointSegmentDistance2(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);
// Squared distance from a point / a segment to a box (zero inside).
float PointBoxDistance2(const glm::vec3& p, const WorldShape& box);
// `along`, when given, receives the fraction along a–b of the closest point found.
float SegmentBoxDistance2(const glm::vec3& a, const glm::vec3& b, const WorldShape& box,
                          float stopBelow2, float* along = nullptr);
bool BoxBoxOverlap(const WorldShape& s, const WorldShape& t);

// True when the two shapes touch or overlap.
bool ShapesOverlap(const WorldShape& s, const WorldShape& t);
// How a sphere or capsule `s` lies against shape `o`: the unit normal from `o` towards `s`, the
// separation along it (negative while they overlap) and the point on `o`'s surface. `slide`
// weighs the directions `s` can move in (1 free, 0 frozen), for the way out of a box that holds
// its core; `apart` is the normal when the two centres coincide. False when `s` is a box (not
// needed: only round bodies slide on the ground by themselves) or cannot leave the box.
struct ShapeContactResult {
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
    float separation = 0.0f;
};
bool ShapeContact(const WorldShape& s, const WorldShape& o, const glm::vec3& slide,
                  const glm::vec3& apart, ShapeContactResult& out);

// True when a sphere touches or overlaps the shape.
bool SphereOverlaps(const glm::vec3& centre, float radius, const WorldShape& s);

}  // namespace engine::physics_detail
