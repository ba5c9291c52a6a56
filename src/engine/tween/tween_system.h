// engine/tween — the owner of every tween, advanced once per frame in the engine's tween phase.
//
// Make one after the Engine and destroy it before (the application does; tests make one per
// test). The constructor hooks the system into Phase::Tweens; the destructor unhooks it and drops
// every tween without callbacks. One system exists at a time; the Tween handles and the Tweens
// factories reach it through Current().
//
// Cost: tweens live in a pool of fixed slots reused through a free list, so a steady frame of
// running tweens allocates nothing (bench/tween_bench.cpp measures it). Ended tweens are
// released at the end of the system's update, never while a callback may be running.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"

namespace engine {

struct TweenData;
class Engine;
class Transform;

class TweenSystem {
public:
    TweenSystem();
    ~TweenSystem();
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The system in use, or nullptr.
    static TweenSystem* Current();

    // Advances every live top-level tween by this frame's delta (scaled or real). Called by the
    // tween phase of Engine::Frame.
    void Update();

    // Live top-level tweens and sequences.
    int ActiveCount() const;
    // Slots made so far (live, ended and free): how far the pool has grown.
    size_t SlotCount() const;

    // ---- internals used by Tween, Sequence and Tweens (tween_internal.h) ------------------------
    TweenData* Find(uint32_t index, uint32_t generation);
    const TweenData* Find(uint32_t index, uint32_t generation) const;
    TweenData& Slot(uint32_t index);
    const TweenData& Slot(uint32_t index) const;
    // A fresh live top-level tween; its index goes to `index`.
    TweenData& NewTween(uint32_t& index);
    void Kill(uint32_t index, bool complete);
    // Takes a fresh tween out of the top-level list into a sequence.
    void Adopt(uint32_t index);
    int KillTarget(Handle target, Handle alsoTarget, bool complete);
    int KillAll(bool complete);
    int CountTarget(Handle target, Handle alsoTarget) const;

private:
    struct Pool;

    void Advance(TweenData& d, double position);
    void Goto(TweenData& d, double position);
    bool Startup(TweenData& d);
    void Apply(TweenData& d, int64_t loop, double fraction);
    void Finish(TweenData& d);
    void CompleteNow(TweenData& d);
    void GotoSequence(TweenData& d, double t);
    bool RunItems(TweenData& d, double localTime);
    bool RunPass(TweenData& d, double localTime);
    void RewindItems(TweenData& d);
    glm::vec3 ShakeOffset(TweenData& d, int64_t loop, float fraction);
    void MarkDead(TweenData& d);
    void HandleRequests(TweenData& d);
    void Release(uint32_t index);
    void Compact();
    struct ShakeUndo;
    ShakeUndo& UndoFor(TweenData& d, bool rotation);
    void PutOnShakes();
    void TakeOffShakes();

    // Each shake's offset this frame, put on for drawing and taken off at the frame's end unless
    // something else set the value since (see PutOnShakes).
    struct ShakeUndo {
        Handle subject;
        bool rotation = false;
        bool applied = false;          // put on for this frame's drawing
        glm::vec3 offset{0.0f};
        glm::vec3 basePosition{0.0f};  // without the offset
        glm::vec3 leftPosition{0.0f};  // as the shake left it
        glm::quat baseRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat leftRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    std::vector<ShakeUndo> shaken_;
    int drawHook_ = 0;
    int frameEndHook_ = 0;

    std::unique_ptr<Pool> pool_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> active_;  // top-level tweens in order of creation
    Engine* engine_ = nullptr;
    int hook_ = 0;
    bool updating_ = false;
    bool dirty_ = false;  // some top-level tween ended or was nested since the last compaction
};

}  // namespace engine
