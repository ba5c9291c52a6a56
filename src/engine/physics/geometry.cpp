/*
 * Decides whether spheres, capsules and oriented boxes touch, and how a round shape lies against
 * another shape. ShapesOverlap rejects on bounds first, then orders the pair by kind and hands it
 * to a squared distance or a separating axis test. Distances stay squared and are compared with
 * squared radius sums, so the overlap tests need no square root; ShapeContact takes one, because
 * it needs a unit normal and a real separation. ShapesOverlap reads `min` and `max`, so
 * ComputeBounds must have run since the shape last changed. Nothing is kept between calls.
 */
#include "engine/physics/geometry_internal.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

void WorldShape::ComputeBounds() {
    switch (kind) {
        case ShapeKind::Sphere:
            min = c - glm::vec3(r);
            max = c + glm::vec3(r);
            break;
        case ShapeKind::Capsule:
            min = glm::min(a, b) - glm::vec3(r);
            max = glm::max(a, b) + glm::vec3(r);
            break;
        case ShapeKind::Box: {
            glm::vec3 e;
            for (int k = 0; k < 3; ++k) {
                // Each box axis adds the share of its half extent that points along world axis k.
                // With half (2, 1, 1) turned 45 degrees about y, e.x = 0.707 * 2 + 0.707 * 1,
                // about 2.12, and e.y stays 1.
                e[k] = std::abs(axes[0][k]) * half.x + std::abs(axes[1][k]) * half.y +
                       std::abs(axes[2][k]) * half.z;
            }
            min = c - e;
            max = c + e;
            break;
        }
    }
}

float PointSegmentDistance2(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // A segment of no length would divide by zero; t = 0 then measures to `a`.
    float t = len2 > 1e-12f ? glm::dot(p - a, ab) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const glm::vec3 d = p - (a + ab * t);
    return glm::dot(d, d);
}

// Closest points of two segments (the classic clamped solution of the 2x2 system).
float SegmentSegmentClosest(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                            const glm::vec3& q2, float& s, float& t) {
    const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    constexpr float kEps = 1e-12f;
    s = t = 0.0f;
    // Both segments are points: the fractions stay 0 and `r` is the whole offset. Spheres passed
    // in by ShapeContact end here.
    if (a <= kEps && e <= kEps) return glm::dot(r, r);
    if (a <= kEps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kEps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // `denom` is a * e times the squared sine of the angle between the segments, so
            // scaling the threshold by a * e makes it a test of angle, whatever the lengths.
            if (denom > kEps * a * e) {
                s = std::clamp((b * f - c * e) / denom, 0.0f, 1.0f);
            } else {
                // Parallel: the first segment's part that faces the second, and its middle.
                const float lo = std::clamp(-c / a, 0.0f, 1.0f);
                // `lo` and `hi` are where the second segment's ends project onto the first. For
                // parallel segments covering 0 to 4 and 2 to 6, they are 0.5 and 1 (1.5 clamped),
                // so s = 0.75, position 3; t then comes to 0.25, also position 3.
                const float hi = std::clamp((b - c) / a, 0.0f, 1.0f);
                s = 0.5f * (lo + hi);
            }
            // Projects the point at `s` onto the second line. If that falls past an end, t is
            // pinned there and `s` has to be solved again for that end, or the pair would not be
            // the closest.
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const glm::vec3 d = (p1 + d1 * s) - (p2 + d2 * t);
    return glm::dot(d, d);
}

float SegmentSegmentDistance2(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                              const glm::vec3& q2) {
    float s, t;
    return SegmentSegmentClosest(p1, q1, p2, q2, s, t);
}

namespace {
// Dot products undo the box's rotation only while its axes are unit length and at right angles.
glm::vec3 ToBoxLocal(const glm::vec3& p, const WorldShape& box) {
    const glm::vec3 d = p - box.c;
    return {glm::dot(d, box.axes[0]), glm::dot(d, box.axes[1]), glm::dot(d, box.axes[2])};
}
}  // namespace

float PointBoxDistance2(const glm::vec3& p, const WorldShape& box) {
    const glm::vec3 l = ToBoxLocal(p, box);
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // Only the part beyond a face counts. For half (1, 1, 1) and local point (3, 0.5, 2) the
        // excesses are 2, none and 1, so the result is 5.
        const float excess = std::abs(l[k]) - box.half[k];
        if (excess > 0.0f) d2 += excess * excess;
    }
    return d2;
}

// The squared distance from p(t) = p0 + d·t to the box is convex and piecewise quadratic in t,
// with pieces bounded where p(t) crosses a face plane. Minimising each piece in closed form
// gives the exact distance; it stops as soon as a piece comes within `stopBelow2`.
float SegmentBoxDistance2(const glm::vec3& a, const glm::vec3& b, const WorldShape& box,
                          float stopBelow2, float* along) {
    const glm::vec3 p0 = ToBoxLocal(a, box);
    const glm::vec3 d = ToBoxLocal(b, box) - p0;
    const glm::vec3& h = box.half;
    // Room for both ends and at most two face crossings on each of three axes: 2 + 6 = 8.
    float ts[8];
    int n = 0;
    ts[n++] = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // Hardly any movement along this axis means no usable crossing, and the division below
        // would blow up.
        if (std::abs(d[k]) < 1e-12f) continue;
        for (float bound : {-h[k], h[k]}) {
            const float t = (bound - p0[k]) / d[k];
            if (t > 0.0f && t < 1.0f) ts[n++] = t;
        }
    }
    ts[n++] = 1.0f;
    std::sort(ts, ts + n);
    float best = 3.4e38f;
    for (int i = 0; i + 1 < n; ++i) {
        const float t0 = ts[i], t1 = ts[i + 1];
        // No face plane is crossed within a piece, so its midpoint tells which side of each slab
        // the whole piece is on.
        const float tm = 0.5f * (t0 + t1);
        float A = 0.0f, B = 0.0f, C = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float x = p0[k] + d[k] * tm;
            float bound;
            if (x > h[k]) {
                bound = h[k];
            } else if (x < -h[k]) {
                bound = -h[k];
            } else {
                continue;
            }
            // Adds (d * t + o) squared, expanded into A, B and C. An axis inside its slab adds
            // nothing, so a piece inside the box has all three at zero.
            const float o = p0[k] - bound;
            A += d[k] * d[k];
            B += 2.0f * d[k] * o;
            C += o * o;
        }
        float t = t0;
        // The parabola's lowest point, held within the piece. From x = 3 to -3 against half 1, the
        // first piece has A = 36, B = -24, C = 4, giving t = 1/3 and distance 0. With A near zero
        // the distance is constant, and t0 serves.
        if (A > 1e-20f) t = std::clamp(-B / (2.0f * A), t0, t1);
        // Rounding can take the sum slightly below zero, which would break a later square root.
        const float f = std::max(0.0f, (A * t + B) * t + C);
        if (f < best) {
            best = f;
            if (along) *along = t;
        }
        // After an early stop the result is only known to be within the limit, and `along` need
        // not be the closest point. A negative limit, as ShapeContact passes, makes it visit every
        // piece.
        if (best <= stopBelow2) break;
    }
    return best;
}

// Separating axis test of two oriented boxes: 3 + 3 face axes and 9 edge cross products.
bool BoxBoxOverlap(const WorldShape& s, const WorldShape& t) {
    float R[3][3], AbsR[3][3];
    constexpr float kEps = 1e-6f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            R[i][j] = glm::dot(s.axes[i], t.axes[j]);
            // For nearly parallel edges the cross product is close to zero and rounding could
            // report a false gap. The padding prevents that, at the price of counting boxes a hair
            // apart as touching.
            AbsR[i][j] = std::abs(R[i][j]) + kEps;
        }
    }
    const glm::vec3 dw = t.c - s.c;
    const glm::vec3 T(glm::dot(dw, s.axes[0]), glm::dot(dw, s.axes[1]), glm::dot(dw, s.axes[2]));
    const glm::vec3& a = s.half;
    const glm::vec3& b = t.half;
    for (int i = 0; i < 3; ++i) {
        const float ra = a[i];
        const float rb = b[0] * AbsR[i][0] + b[1] * AbsR[i][1] + b[2] * AbsR[i][2];
        if (std::abs(T[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = a[0] * AbsR[0][j] + a[1] * AbsR[1][j] + a[2] * AbsR[2][j];
        const float rb = b[j];
        if (std::abs(T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j]) > ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // On the axis s.axes[i] x t.axes[j], the extents along those two edges drop out,
            // leaving two terms per box. The axis is not normalised, since both sides of the
            // comparison scale alike.
            const float ra = a[i1] * AbsR[i2][j] + a[i2] * AbsR[i1][j];
            const float rb = b[j1] * AbsR[i][j2] + b[j2] * AbsR[i][j1];
            if (std::abs(T[i2] * R[i1][j] - T[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

bool ShapesOverlap(const WorldShape& s, const WorldShape& t) {
    if (!BoundsOverlap(s, t)) return false;
    const WorldShape* x = &s;
    const WorldShape* y = &t;
    // Order the pair so that x.kind <= y.kind (Box < Sphere < Capsule).
    if (static_cast<int>(x->kind) > static_cast<int>(y->kind)) std::swap(x, y);
    switch (x->kind) {
        case ShapeKind::Box:
            switch (y->kind) {
                case ShapeKind::Box: return BoxBoxOverlap(*x, *y);
                case ShapeKind::Sphere: return PointBoxDistance2(y->c, *x) <= y->r * y->r;
                case ShapeKind::Capsule: {
                    const float r2 = y->r * y->r;
                    // Passing r2 as the limit ends the search once contact is certain; the exact
                    // distance is not needed.
                    return SegmentBoxDistance2(y->a, y->b, *x, r2) <= r2;
                }
            }
            break;
        case ShapeKind::Sphere: {
            const float rr = x->r + y->r;
            if (y->kind == ShapeKind::Sphere) {
                const glm::vec3 d = x->c - y->c;
                return glm::dot(d, d) <= rr * rr;
            }
            return PointSegmentDistance2(x->c, y->a, y->b) <= rr * rr;
        }
        case ShapeKind::Capsule: {
            const float rr = x->r + y->r;
            return SegmentSegmentDistance2(x->a, x->b, y->a, y->b) <= rr * rr;
        }
    }
    return false;
}

// Does not read the shape's bounds, so a caller with many shapes should narrow them down first.
bool SphereOverlaps(const glm::vec3& centre, float radius, const WorldShape& s) {
    switch (s.kind) {
        case ShapeKind::Box: return PointBoxDistance2(centre, s) <= radius * radius;
        case ShapeKind::Sphere: {
            const glm::vec3 d = centre - s.c;
            const float rr = radius + s.r;
            return glm::dot(d, d) <= rr * rr;
        }
        case ShapeKind::Capsule: {
            const float rr = radius + s.r;
            return PointSegmentDistance2(centre, s.a, s.b) <= rr * rr;
        }
    }
    return false;
}

// The normal falls back to the horizontal direction between the centres when the two cores
// meet (one unit spawned inside another), and to `apart` when even those coincide: a push to
// some side beats none.
bool ShapeContact(const WorldShape& s, const WorldShape& o, const glm::vec3& slide,
                  const glm::vec3& apart, ShapeContactResult& out) {
    if (s.kind == ShapeKind::Box) return false;
    // A sphere becomes a segment with both ends at its centre, so one path serves both round
    // kinds.
    const glm::vec3 sa = s.kind == ShapeKind::Capsule ? s.a : s.c;
    const glm::vec3 sb = s.kind == ShapeKind::Capsule ? s.b : s.c;
    const auto fallback = [&] {
        glm::vec3 d = s.c - o.c;
        d.y = 0.0f;
        const float l = glm::length(d);
        return l > 1e-6f ? d / l : apart;
    };
    if (o.kind != ShapeKind::Box) {
        const glm::vec3 oa = o.kind == ShapeKind::Capsule ? o.a : o.c;
        const glm::vec3 ob = o.kind == ShapeKind::Capsule ? o.b : o.c;
        float u, v;
        const float d2 = SegmentSegmentClosest(sa, sb, oa, ob, u, v);
        const glm::vec3 ps = sa + (sb - sa) * u, po = oa + (ob - oa) * v;
        const float d = std::sqrt(d2);
        out.normal = d > 1e-6f ? (ps - po) / d : fallback();
        // Cores 0.8 apart with radii of 0.5 each give -0.2, an overlap of 0.2.
        out.separation = d - s.r - o.r;
        out.point = po + out.normal * o.r;
        return true;
    }
    float t = 0.0f;
    const float d2 = SegmentBoxDistance2(sa, sb, o, -1.0f, &t);
    const glm::vec3 q = sa + (sb - sa) * t;
    const glm::vec3 l = ToBoxLocal(q, o);
    if (d2 > 1e-12f) {
        // Clamping the local point to the half extents gives the nearest surface point, as the
        // core is outside here.
        const glm::vec3 cl = glm::clamp(l, -o.half, o.half);
        out.point = o.c + o.axes * cl;
        const float d = std::sqrt(d2);
        out.normal = (q - out.point) / d;
        out.separation = d - s.r;
        return true;
    }
    // The core is inside the box: out through the face nearest along the directions `s` can
    // move in (a unit sliding on the ground leaves by a side, never by the bottom).
    int k = -1;
    float depth = 0.0f, cost = 3.4e38f;
    for (int i = 0; i < 3; ++i) {
        // The length of the axis left after `slide` removes frozen directions. With slide (1, 0,
        // 1) an upright box's y axis gets 0 and is skipped, while a side axis gets 1. Dividing by
        // it gives the travel needed: depth 0.3 at a factor of 0.5 costs 0.6.
        const float along = glm::length(o.axes[i] * slide);
        if (along < 1e-3f) continue;
        const float di = o.half[i] - std::abs(l[i]);
        if (di / along < cost) {
            cost = di / along;
            depth = di;
            k = i;
        }
    }
    // Every axis is frozen, so there is no way out and `out` is left as it was.
    if (k < 0) return false;
    out.normal = o.axes[k] * (l[k] < 0.0f ? -1.0f : 1.0f);
    // The core must reach the face and then clear it by the radius: depth 0.3 and radius 0.5 give
    // -0.8.
    out.separation = -depth - s.r;
    out.point = q + out.normal * depth;
    return true;
}

}  // namespace engine::physics_detail
