/*
 * Moves numbers, vectors and rotations by smooth or limited steps, and converts between Euler
 * angles, axes, directions and quaternions. Nothing is remembered here: SmoothDamp's velocity
 * belongs to the caller, who passes the same variable on each call. A zero-length axis or
 * direction gets a fixed answer instead of a division by zero.
 */
#include "engine/core/mathf.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x) without calling it: smoothTime 0.5 and dt 0.02 give x = 0.08 and e =
    // 0.923.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // Passing the real target, not the limited one, ends the move there with zero velocity.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        output = originalTo;
        velocity = dt > 0.0f ? (output - originalTo) / dt : 0.0f;
    }
    return output;
}

glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float dt, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    glm::vec3 change = current - target;
    const glm::vec3 originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    const float len = glm::length(change);
    // Shortens by length rather than per axis, so the direction stays the same.
    if (len > maxChange && len > 0.0f) change = change / len * maxChange;
    const glm::vec3 t = current - change;
    const glm::vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    glm::vec3 output = t + (change + temp) * e;
    if (glm::dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        velocity = dt > 0.0f ? (output - originalTo) / dt : glm::vec3(0.0f);
    }
    return output;
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta) {
    const glm::vec3 d = target - current;
    const float len = glm::length(d);
    // The zero-length test matters for a negative maxDelta, where the first test fails and the
    // division would follow.
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

glm::vec3 LerpVec(const glm::vec3& a, const glm::vec3& b, float t) {
    return a + (b - a) * Clamp01(t);
}

glm::vec3 SlerpVec(const glm::vec3& a, const glm::vec3& b, float t) {
    t = Clamp01(t);
    const float la = glm::length(a);
    const float lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return LerpVec(a, b, t);
    const glm::vec3 na = a / la;
    const glm::vec3 nb = b / lb;
    const float d = Clamp(glm::dot(na, nb), -1.0f, 1.0f);
    const float theta = std::acos(d) * t;
    // The part of nb perpendicular to na; together they span the plane of the turn. It vanishes
    // when the directions are equal or opposite.
    glm::vec3 rel = nb - na * d;
    const float rl = glm::length(rel);
    glm::vec3 dir;
    if (rl < 1e-6f) {
        if (d > 0.0f) {
            dir = na;
        } else {
            // Opposite directions: turn about any axis perpendicular to a.
            glm::vec3 axis = glm::cross(na, glm::vec3(0, 1, 0));
            // A vector along y has no cross product with y, so x serves instead.
            if (glm::length(axis) < 1e-6f) axis = glm::cross(na, glm::vec3(1, 0, 0));
            axis = glm::normalize(axis);
            dir = glm::angleAxis(theta, axis) * na;
        }
    } else {
        rel /= rl;
        dir = na * std::cos(theta) + rel * std::sin(theta);
    }
    return dir * (la + (lb - la) * t);
}

glm::quat QuatFromEuler(const glm::vec3& e) {
    const glm::quat qx = glm::angleAxis(e.x * kDeg2Rad, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(e.y * kDeg2Rad, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(e.z * kDeg2Rad, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {
// fmod keeps the sign, so -30 becomes 330; values a rounding error below 360 become 0.
float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0.0f) a += 360.0f;
    if (a >= 359.9995f) a = 0.0f;
    return a;
}
}  // namespace

glm::vec3 EulerFromQuat(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // R = Ry * Rx * Rz; R(row, col) = m[col][row].
    const float sx = Clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With x near 90 or -90, y and z turn about the same axis and only their combination is
        // known. z is set to 0 and y takes it all, so (90, 50, 20) returns about (90, 30, 0).
        z = 0.0f;
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

glm::quat QuatAngleAxis(float degrees, const glm::vec3& axis) {
    const float l = glm::length(axis);
    if (l < 1e-9f) return glm::quat(1, 0, 0, 0);
    return glm::angleAxis(degrees * kDeg2Rad, axis / l);
}

glm::quat QuatLookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float fl = glm::length(forward);
    if (fl < 1e-9f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = forward / fl;
    glm::vec3 r = glm::cross(up, f);
    // Here up is zero or parallel to forward, so an axis well away from forward replaces it.
    if (glm::length(r) < 1e-6f) {
        r = glm::cross(std::fabs(f.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

glm::quat QuatSlerp(const glm::quat& a, const glm::quat& b, float t) {
    return glm::slerp(a, b, Clamp01(t));
}

float QuatAngle(const glm::quat& a, const glm::quat& b) {
    const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // q and -q are the same rotation, hence the absolute value above; the dot product is the
    // cosine of half the angle, hence the doubling. Angles below about 0.16 degrees count as 0.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * kRad2Deg;
}

glm::quat QuatRotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    const float angle = QuatAngle(from, to);
    // Avoids dividing by zero, and lands exactly on the target once QuatAngle sees no difference.
    if (angle == 0.0f) return to;
    return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float DeltaAngle(float current, float target) {
    float d = std::fmod(target - current, 360.0f);
    // From 350 to 10 the remainder is -340, which becomes 20.
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

float Angle(const glm::vec3& from, const glm::vec3& to) {
    const float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denom < 1e-15f) return 0.0f;
    return std::acos(Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f)) * kRad2Deg;
}

}  // namespace engine
