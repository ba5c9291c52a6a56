// engine/core — scalar and vector helpers shared by the engine and the game.
// Angles are degrees unless a name says otherwise.
#pragma once

#include <algorithm>
#include <cfenv>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline float InverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-45f * 8);
}
// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
template <class T>
inline T RoundToEvenT(T v) {
    // nearbyint honours the rounding mode; the default mode is to-nearest-even, but a library
    // could have changed it, so set it for the call.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const T r = std::nearbyint(v);
    std::fesetround(old);
    return r;
}
inline float RoundToEven(float v) { return RoundToEvenT(v); }
inline double RoundToEven(double v) { return RoundToEvenT(v); }
inline int RoundToEvenInt(float v) { return static_cast<int>(RoundToEven(v)); }

// Moves `current` towards `target` by at most `maxDelta`.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

// A critically damped spring towards `target`; `velocity` is carried between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float deltaTime, float maxSpeed = INFINITY);

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta);
glm::vec3 LerpVec(const glm::vec3& a, const glm::vec3& b, float t);  // t clamped to 0..1
// Spherical interpolation of directions: the angle and the length are interpolated.
glm::vec3 SlerpVec(const glm::vec3& a, const glm::vec3& b, float t);

// Euler angles (degrees) are applied z first, then x, then y.
glm::quat QuatFromEuler(const glm::vec3& eulerDegrees);
glm::vec3 EulerFromQuat(const glm::quat& q);  // each angle in [0, 360)
glm::quat QuatAngleAxis(float degrees, const glm::vec3& axis);
// The rotation whose +z looks along `forward` with +y as close to `up` as it can be.
glm::quat QuatLookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
glm::quat QuatSlerp(const glm::quat& a, const glm::quat& b, float t);  // t clamped
glm::quat QuatRotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);
float QuatAngle(const glm::quat& a, const glm::quat& b);  // degrees between two rotations
float DeltaAngle(float current, float target);             // shortest signed difference, degrees
float Angle(const glm::vec3& from, const glm::vec3& to);   // unsigned, degrees

}  // namespace engine
