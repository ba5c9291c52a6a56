#include "engine/core/time.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {
namespace {

// A clock that adds up frame times. A run of equal steps (every frame of a headless run) is
// counted and multiplied rather than summed, so that the time after millions of 1/60 s frames
// still lands on the frame grid: a summed clock drifts by a frame within a day of game time, and
// an input script's touch would then fall into the next frame.
struct StepClock {
    double now = 0.0;
    double runStart = 0.0;
    double step = -1.0;
    uint64_t steps = 0;

    void Add(double dt) {
        if (dt != step) {
            runStart = now;
            step = dt;
            steps = 0;
        }
        ++steps;
        now = runStart + static_cast<double>(steps) * step;
    }
};

struct TimeState {
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    float scale = 1.0f;
    float fixedStep = Time::kDefaultFixedStep;
    float maxDelta = Time::kDefaultMaxDelta;
    StepClock sinceStart;
    StepClock realSinceStart;
    uint64_t frameCount = 0;
    bool inPhysics = false;
};

TimeState g_time;

}  // namespace

float Time::Delta() { return g_time.inPhysics ? g_time.fixedStep : g_time.delta; }
float Time::UnscaledDelta() { return g_time.unscaledDelta; }
float Time::Scale() { return g_time.scale; }
void Time::SetScale(float scale) {
    // A NaN would stick: every later clock reading and wait would be NaN too.
    if (!std::isfinite(scale)) {
        log::Warn("time scale {} is not a finite number; taken as 0", scale);
        scale = 0.0f;
    }
    g_time.scale = std::max(scale, 0.0f);
}
float Time::FixedStep() { return g_time.fixedStep; }
void Time::SetFixedStep(float s) {
    if (s > 0.0f && std::isfinite(s)) g_time.fixedStep = s;
}
float Time::MaxDelta() { return g_time.maxDelta; }
void Time::SetMaxDelta(float s) {
    if (s > 0.0f && std::isfinite(s)) g_time.maxDelta = s;
}
double Time::SinceStart() { return g_time.sinceStart.now; }
double Time::RealSinceStart() { return g_time.realSinceStart.now; }
uint64_t Time::FrameCount() { return g_time.frameCount; }
bool Time::InPhysicsStep() { return g_time.inPhysics; }

void Time::Reset() { g_time = TimeState{}; }

void Time::BeginFrame(double realDelta) {
    if (!std::isfinite(realDelta)) {
        log::Warn("frame time {} is not a finite number; taken as 0", realDelta);
        realDelta = 0.0;
    }
    const double real = std::clamp(realDelta, 0.0, static_cast<double>(g_time.maxDelta));
    g_time.unscaledDelta = static_cast<float>(real);
    g_time.delta = static_cast<float>(real * g_time.scale);
    g_time.sinceStart.Add(real * g_time.scale);
    g_time.realSinceStart.Add(real);
    ++g_time.frameCount;
}

void Time::SetInPhysicsStep(bool in) { g_time.inPhysics = in; }

}  // namespace engine
