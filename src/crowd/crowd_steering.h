// Sideways steering of a crowd by the finger's horizontal travel: a swipe of the full screen
// width moves the crowd `gain` (25) units, and the crowd never leaves the open interval
// (−bound, bound) around the track's centre line. A step that would cross a bound is dropped
// whole, so the crowd stops short of the edge by up to one step.
#pragma once

namespace game {

class CrowdSteering {
  public:
    static constexpr float kBound = 8.0f;

    // The sideways step in units for a finger travel of `offsetX` pixels.
    static float Step(float offsetX, float screenWidth, float gain) {
        return screenWidth > 0.0f ? offsetX / screenWidth * gain : 0.0f;
    }
    // Whether a crowd at local x `x` may take step `s`.
    static bool Allowed(float x, float s, float bound = kBound) {
        const float to = x + s;
        return -bound < to && to < bound;
    }
};

}  // namespace game
