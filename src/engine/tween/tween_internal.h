// engine/tween — the data behind a Tween handle. Internal to the tween module.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_system.h"

namespace engine {

enum class TweenKind : uint8_t {
    Move, LocalMove, Rotate, LocalRotate, Scale, ShakePosition, ShakeRotation, Float, Int, Delay,
    Sequence,
};

enum class TweenState : uint8_t { Free, Live, Dead };

// What a target handle points at, found once so the per-frame check needs no dynamic_cast.
enum class TargetKind : uint8_t { None, Component, SceneObject, Other };

struct SequenceItem {
    double start = 0.0;
    double span = 0.0;   // delay + duration x loops of the nested tween
    uint32_t index = 0;  // the nested tween's slot; 0 for a callback
    bool fired = false;  // callbacks: run in this loop of the sequence
    std::function<void()> callback;
};

struct TweenData {
    uint32_t generation = 0;
    TweenState state = TweenState::Free;
    TweenKind kind = TweenKind::Delay;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    RotateMode rotateMode = RotateMode::Fast;
    TargetKind targetKind = TargetKind::None;

    bool started = false;     // start values read
    bool done = false;        // nested tweens: finished in this loop of their sequence
    bool paused = false;
    bool unscaled = false;
    bool speedBased = false;
    bool relative = false;
    bool snapping = false;
    bool fadeOut = true;
    bool inSequence = false;
    bool busy = false;               // its update or completion is on the stack
    bool killRequested = false;      // Kill() arrived while busy
    bool completeRequested = false;

    int loops = 1;  // -1: for ever
    int completedLoops = 0;
    float duration = 0.0f;  // one loop; for speed-based tweens the speed until started
    float delay = 0.0f;
    double position = 0.0;  // seconds on its clock since it was made, delay included
    uint64_t createdFrame = 0;

    Handle subject;  // the transform that transform tweens move
    Handle target;   // what Kill(target) finds and what the tween dies with

    glm::vec3 end{0.0f};  // the end value as given
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};

    // Shakes.
    glm::vec3 strength{0.0f};
    int vibrato = 10;
    float randomness = 90.0f;
    int shakeSegments = 2;
    int shakeSegment = 0;
    int64_t shakeLoop = -1;
    float shakeAngle = 0.0f;
    glm::vec3 segFrom{0.0f};
    glm::vec3 segTo{0.0f};
    uint64_t shakeFrame = UINT64_MAX;  // frame of its last offset; its undo entry is valid then
    uint32_t shakeUndo = 0;            // that entry in TweenSystem's list

    // Sequences: items in order of start time.
    std::vector<SequenceItem> items;
    double seqDuration = 0.0;
    double lastStart = 0.0;
    double seqCursor = -1.0;  // the local time of the last pass in this loop; -1 before the first

    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    std::function<void()> onStepComplete;
    std::function<void(float)> floatSetter;
    std::function<void(int)> intSetter;
};

// A duration, delay or timeline position as given: negative and non-finite values (NaN fails
// every comparison, so a NaN tween would never end) are taken as 0.
inline float ValidSeconds(float s) { return std::isfinite(s) && s > 0.0f ? s : 0.0f; }

// The live data behind `t`, or nullptr (stale handle or no system).
TweenData* FindTween(uint32_t index, uint32_t generation);
TargetKind KindOf(const Object* o);

}  // namespace engine
