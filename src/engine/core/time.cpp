#include "engine/core/time.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {
namespace {

struct TimeState {
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    float scale = 1.0f;
    float fixedStep = Time::kDefaultFixedStep;
    float maxDelta = Time::kDefaultMaxDelta;
    double sinceStart = 0.0;
    double realSinceStart = 0.0;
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
double Time::SinceStart() { return g_time.sinceStart; }
double Time::RealSinceStart() { return g_time.realSinceStart; }
uint64_t Time::FrameCount() { return g_time.frameCount; }
bool Time::InPhysicsStep() { return g_time.inPhysics; }

void Time::Reset() { g_time = TimeState{}; }

void Time::BeginFrame(double realDelta) {
    // Clocks add up in double so a long headless run of 1/60 s frames keeps exact-looking times.
    if (!std::isfinite(realDelta)) {
        log::Warn("frame time {} is not a finite number; taken as 0", realDelta);
        realDelta = 0.0;
    }
    const double real = std::clamp(realDelta, 0.0, static_cast<double>(g_time.maxDelta));
    g_time.unscaledDelta = static_cast<float>(real);
    g_time.delta = static_cast<float>(real * g_time.scale);
    g_time.sinceStart += real * g_time.scale;
    g_time.realSinceStart += real;
    ++g_time.frameCount;
}

void Time::SetInPhysicsStep(bool in) { g_time.inPhysics = in; }

}  // namespace engine
