// engine/core — frame time.
//
// Delta() is scaled game time, capped at MaxDelta() so a stall (a debugger, a slow load) does not
// make the world jump; inside physics-step calls it is the fixed step. UnscaledDelta() is the real
// frame time (capped the same way). Below 1 / MaxDelta() frames a second, the game runs slower
// than the clock instead of moving objects further per frame than its colliders can follow.
// Time scale 0 stops scaled waits, scaled tweens and physics.
// Headless runs use fixed 1/60 s frames, so a seeded headless run is deterministic.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    static constexpr float kDefaultMaxDelta = 1.0f / 3.0f;
    static constexpr float kDefaultFixedStep = 0.02f;

    static float Delta();
    static float UnscaledDelta();
    static float Scale();
    static void SetScale(float scale);  // negative values are taken as 0, NaN and infinity too
    static float FixedStep();
    static void SetFixedStep(float seconds);  // ignored unless finite and > 0
    static float MaxDelta();
    static void SetMaxDelta(float seconds);  // ignored unless finite and > 0
    static double SinceStart();           // scaled seconds since start-up
    static double RealSinceStart();       // unscaled seconds since start-up
    static uint64_t FrameCount();         // frames begun since start-up; 0 before the first
    static bool InPhysicsStep();

    // Engine internals.
    static void Reset();
    static void BeginFrame(double realDelta);  // a negative or non-finite time is taken as 0
    static void SetInPhysicsStep(bool in);
};

}  // namespace engine
