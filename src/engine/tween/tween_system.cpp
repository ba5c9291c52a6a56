#include "engine/tween/tween_system.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <limits>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_internal.h"

namespace engine {
namespace {

TweenSystem* g_system = nullptr;

// Generations come from one counter shared by every system, so a handle kept from an earlier
// system (an earlier test) never matches a slot of the next one.
uint32_t g_nextGeneration = 0;

uint32_t NextGeneration() {
    if (++g_nextGeneration == 0) ++g_nextGeneration;
    return g_nextGeneration;
}

// Frame times are sums of floats; a tween of 0.3 s played in 1/60 s frames must end on its 18th
// frame, not the 19th because the sum came out a hair short.
constexpr double kTimeEpsilon = 1e-6;

// Loops a top-level tween or sequence may complete in one update; the rest complete on the next
// ones. A loop of a microsecond would otherwise fire hundreds of thousands of OnStepComplete
// calls in a frame (for ever, when it loops for ever).
constexpr int64_t kMaxLoopsPerUpdate = 100;

// Runs a callback that may run again (per frame, per loop). It is moved out while it runs so a
// callback that replaces itself (OnUpdate inside OnUpdate) does not destroy the running closure.
template <class Fn, class... A>
void FireRepeat(Fn& slot, A... args) {
    if (!slot) return;
    Fn fn = std::move(slot);
    slot = nullptr;
    fn(args...);
    if (!slot) slot = std::move(fn);
}

template <class Fn>
void FireOnce(Fn& slot) {
    if (!slot) return;
    Fn fn = std::move(slot);
    slot = nullptr;
    fn();
}

bool Alive(Handle h, TargetKind kind) {
    if (kind == TargetKind::None) return true;
    Object* o = Resolve(h);
    if (!o) return false;
    switch (kind) {
        case TargetKind::Component: return !static_cast<Component*>(o)->IsDestroying();
        case TargetKind::SceneObject: return !static_cast<SceneObject*>(o)->IsDestroying();
        default: return true;
    }
}

bool IsTransformKind(TweenKind k) {
    switch (k) {
        case TweenKind::Move:
        case TweenKind::LocalMove:
        case TweenKind::Rotate:
        case TweenKind::LocalRotate:
        case TweenKind::Scale:
        case TweenKind::ShakePosition:
        case TweenKind::ShakeRotation: return true;
        default: return false;
    }
}

bool IsShake(TweenKind k) { return k == TweenKind::ShakePosition || k == TweenKind::ShakeRotation; }

glm::vec3 Mix(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

}  // namespace

TargetKind KindOf(const Object* o) {
    if (!o) return TargetKind::None;
    if (dynamic_cast<const SceneObject*>(o)) return TargetKind::SceneObject;
    if (dynamic_cast<const Component*>(o)) return TargetKind::Component;
    return TargetKind::Other;
}

TweenData* FindTween(uint32_t index, uint32_t generation) {
    return g_system ? g_system->Find(index, generation) : nullptr;
}

struct TweenSystem::Pool {
    // A deque keeps every slot at its address while the pool grows, so a callback that makes new
    // tweens never moves the tween whose callback is running.
    std::deque<TweenData> slots;
};

TweenSystem::TweenSystem() : pool_(std::make_unique<Pool>()) {
    assert(!g_system && "only one TweenSystem at a time");
    assert(Engine::Exists() && "make the Engine before the TweenSystem");
    g_system = this;
    pool_->slots.emplace_back();  // slot 0 stays free: a default Tween handle is null
    active_.reserve(256);
    free_.reserve(256);
    if (Engine::Exists()) {
        engine_ = &Engine::Get();
        hook_ = engine_->AddHook(Phase::Tweens, [this] { Update(); });
        // Made before the display: its draw hook runs first, so the frame is drawn shaken.
        drawHook_ = engine_->AddHook(Phase::Draw, [this] { PutOnShakes(); });
        frameEndHook_ = engine_->AddHook(Phase::FrameEnd, [this] { TakeOffShakes(); });
    }
    shaken_.reserve(16);
}

TweenSystem::~TweenSystem() {
    if (engine_ && Engine::Exists() && &Engine::Get() == engine_) {
        engine_->RemoveHook(hook_);
        engine_->RemoveHook(drawHook_);
        engine_->RemoveHook(frameEndHook_);
    }
    if (g_system == this) g_system = nullptr;
}

TweenSystem* TweenSystem::Current() { return g_system; }

size_t TweenSystem::SlotCount() const { return pool_->slots.size() - 1; }

TweenData& TweenSystem::Slot(uint32_t index) { return pool_->slots[index]; }
const TweenData& TweenSystem::Slot(uint32_t index) const { return pool_->slots[index]; }

TweenData* TweenSystem::Find(uint32_t index, uint32_t generation) {
    if (index == 0 || index >= pool_->slots.size()) return nullptr;
    TweenData& d = pool_->slots[index];
    return d.generation == generation && d.state != TweenState::Free ? &d : nullptr;
}

const TweenData* TweenSystem::Find(uint32_t index, uint32_t generation) const {
    return const_cast<TweenSystem*>(this)->Find(index, generation);
}

TweenData& TweenSystem::NewTween(uint32_t& index) {
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(pool_->slots.size());
        pool_->slots.emplace_back();
    }
    TweenData& d = Slot(index);
    d.generation = NextGeneration();
    d.state = TweenState::Live;
    d.createdFrame = Time::FrameCount();
    active_.push_back(index);
    return d;
}

int TweenSystem::ActiveCount() const {
    int n = 0;
    for (uint32_t idx : active_) {
        const TweenData& d = Slot(idx);
        if (d.state == TweenState::Live && !d.inSequence) ++n;
    }
    return n;
}

// ---- the frame ------------------------------------------------------------------------------

void TweenSystem::Update() {
    if (updating_) return;
    updating_ = true;
    // A NaN delta would stick in every clock (and NaN fails the end checks): no time passes.
    const auto delta = [](float dt) { return std::isfinite(dt) ? static_cast<double>(dt) : 0.0; };
    const double scaled = delta(Time::Delta());
    const double real = delta(Time::UnscaledDelta());
    const uint64_t frame = Time::FrameCount();
    // Tweens made by callbacks during this pass are appended after `n`: they start next frame.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        TweenData& d = Slot(active_[i]);
        if (d.state != TweenState::Live || d.inSequence || d.paused || d.createdFrame == frame) {
            continue;
        }
        Advance(d, d.position + (d.unscaled ? real : scaled));
    }
    updating_ = false;
    Compact();
}

void TweenSystem::Advance(TweenData& d, double position) {
    d.busy = true;
    Goto(d, position);
    d.busy = false;
    HandleRequests(d);
}

void TweenSystem::HandleRequests(TweenData& d) {
    if (!d.killRequested) return;
    const bool complete = d.completeRequested;
    d.killRequested = false;
    d.completeRequested = false;
    if (d.state != TweenState::Live) return;
    if (complete) {
        d.busy = true;
        CompleteNow(d);
        d.busy = false;
        d.killRequested = false;
    }
    MarkDead(d);
}

void TweenSystem::Goto(TweenData& d, double position) {
    if (!Alive(d.target, d.targetKind) ||
        (IsTransformKind(d.kind) && !Alive(d.subject, TargetKind::Component))) {
        MarkDead(d);  // its object is gone: die quietly
        return;
    }
    d.position = position;
    double t = position - d.delay;
    if (t < -kTimeEpsilon) return;  // still waiting
    t = std::max(t, 0.0);
    if (!d.started && !Startup(d)) return;
    if (d.kind == TweenKind::Sequence) {
        GotoSequence(d, t);
        return;
    }
    const double dur = d.duration;
    const bool ending = d.loops >= 0 && t >= dur * d.loops - kTimeEpsilon;
    if (ending && (d.inSequence || d.loops - d.completedLoops <= kMaxLoopsPerUpdate)) {
        Finish(d);
        return;
    }
    // The same tolerance as for the end: a loop boundary reached by a float sum counts.
    int64_t loop = dur > 0.0 ? static_cast<int64_t>(std::floor((t + kTimeEpsilon) / dur)) : 0;
    if (ending) loop = d.loops - 1;  // too many loops left for this update: stay in the last
    const double fraction =
        dur > 0.0 ? std::max(t - static_cast<double>(loop) * dur, 0.0) / dur : 1.0;
    const int64_t reach = d.inSequence ? loop : std::min(loop, d.completedLoops + kMaxLoopsPerUpdate);
    while (d.completedLoops < reach) {
        ++d.completedLoops;
        FireRepeat(d.onStepComplete);
        if (d.state != TweenState::Live || d.killRequested) return;
    }
    Apply(d, loop, fraction);
    FireRepeat(d.onUpdate);
}

bool TweenSystem::Startup(TweenData& d) {
    Transform* tr = IsTransformKind(d.kind) ? static_cast<Transform*>(Resolve(d.subject)) : nullptr;
    if (IsTransformKind(d.kind) && !tr) {
        MarkDead(d);
        return false;
    }
    d.started = true;
    switch (d.kind) {
        case TweenKind::Move: d.from = tr->Position(); break;
        case TweenKind::LocalMove: d.from = tr->LocalPosition(); break;
        case TweenKind::Scale: d.from = tr->LocalScale(); break;
        case TweenKind::Rotate: d.from = tr->EulerAngles(); break;
        case TweenKind::LocalRotate: d.from = tr->LocalEulerAngles(); break;
        case TweenKind::ShakePosition:
        case TweenKind::ShakeRotation:
            d.shakeSegments = std::max(2, static_cast<int>(static_cast<float>(d.vibrato) * d.duration));
            d.shakeLoop = -1;
            break;
        default: break;  // value tweens carry their start value; delays and sequences have none
    }
    if (d.kind == TweenKind::Sequence || d.kind == TweenKind::Delay || IsShake(d.kind)) {
        if (d.loops < 0 && d.kind == TweenKind::Sequence && d.seqDuration <= kTimeEpsilon) d.loops = 1;
        if (d.loops < 0 && d.duration <= 0.0f && d.kind != TweenKind::Sequence) d.loops = 1;
        return true;
    }
    d.to = d.relative ? d.from + d.end : d.end;
    if ((d.kind == TweenKind::Rotate || d.kind == TweenKind::LocalRotate) && !d.relative &&
        d.rotateMode == RotateMode::Fast) {
        for (int a = 0; a < 3; ++a) d.to[a] = d.from[a] + DeltaAngle(d.from[a], d.to[a]);
    }
    if (d.speedBased) {
        const float speed = d.duration;
        const float distance = glm::length(d.to - d.from);
        d.duration = ValidSeconds(speed > 0.0f ? distance / speed : 0.0f);
    }
    if (d.loops < 0 && d.duration <= 0.0f) d.loops = 1;  // a zero-length loop would never end a frame
    return true;
}

void TweenSystem::Apply(TweenData& d, int64_t loop, double fraction) {
    float f = static_cast<float>(std::clamp(fraction, 0.0, 1.0));
    if (d.loopType == LoopType::Yoyo && (loop & 1) && !IsShake(d.kind)) f = 1.0f - f;
    const float e = EaseValue(d.ease, f);
    Transform* tr = IsTransformKind(d.kind) ? static_cast<Transform*>(Resolve(d.subject)) : nullptr;
    if (IsTransformKind(d.kind) && !tr) {
        MarkDead(d);  // deleted by a callback of this very update
        return;
    }
    switch (d.kind) {
        case TweenKind::Move: tr->SetPosition(Mix(d.from, d.to, e)); break;
        case TweenKind::LocalMove: tr->SetLocalPosition(Mix(d.from, d.to, e)); break;
        case TweenKind::Scale: tr->SetLocalScale(Mix(d.from, d.to, e)); break;
        case TweenKind::Rotate: tr->SetRotation(QuatFromEuler(Mix(d.from, d.to, e))); break;
        case TweenKind::LocalRotate: tr->SetLocalRotation(QuatFromEuler(Mix(d.from, d.to, e))); break;
        case TweenKind::ShakePosition: {
            UndoFor(d, false).offset = ShakeOffset(d, loop, e);
            break;
        }
        case TweenKind::ShakeRotation: {
            UndoFor(d, true).offset = ShakeOffset(d, loop, e);
            break;
        }
        case TweenKind::Float: FireRepeat(d.floatSetter, d.from.x + (d.to.x - d.from.x) * e); break;
        case TweenKind::Int:
            FireRepeat(d.intSetter, RoundToEvenInt(d.from.x + (d.to.x - d.from.x) * e));
            break;
        case TweenKind::Delay:
        case TweenKind::Sequence: break;
    }
}

// A shake's offset lives for the drawing of one frame: the tween update notes it, it is put on
// top of wherever the transform then is just before drawing (after every update, late update
// and tween of the frame), and taken off at the frame's end. So whatever moves the object, by
// setting its place or by moving it from where it is, in any phase, works on the place without
// the offset, physics never sees it, and nothing is left over when the shake ends. A second
// update of the same shake in one frame (a sequence looping) replaces its own offset.
TweenSystem::ShakeUndo& TweenSystem::UndoFor(TweenData& d, bool rotation) {
    const uint64_t frame = Time::FrameCount();
    if (d.shakeFrame == frame && d.shakeUndo < shaken_.size()) return shaken_[d.shakeUndo];
    d.shakeFrame = frame;
    d.shakeUndo = static_cast<uint32_t>(shaken_.size());
    ShakeUndo& u = shaken_.emplace_back();
    u.subject = d.subject;
    u.rotation = rotation;
    return u;
}

// Oldest first, so shakes stacked on one transform add up; they come off in reverse.
void TweenSystem::PutOnShakes() {
    for (ShakeUndo& u : shaken_) {
        auto* t = static_cast<Transform*>(Resolve(u.subject));
        u.applied = t != nullptr;
        if (!t) continue;
        if (u.rotation) {
            u.baseRotation = t->LocalRotation();
            if (u.offset != glm::vec3(0.0f)) {
                t->SetLocalRotation(glm::normalize(u.baseRotation * QuatFromEuler(u.offset)));
            }
            u.leftRotation = t->LocalRotation();
        } else {
            u.basePosition = t->LocalPosition();
            t->SetLocalPosition(u.basePosition + u.offset);
            u.leftPosition = t->LocalPosition();
        }
    }
}

// A value that changed since the shake set it was set by something else after drawing (an
// end-of-frame routine) and stands as it is.
void TweenSystem::TakeOffShakes() {
    for (auto it = shaken_.rbegin(); it != shaken_.rend(); ++it) {
        if (!it->applied) continue;
        auto* t = static_cast<Transform*>(Resolve(it->subject));
        if (!t) continue;
        if (it->rotation) {
            if (t->LocalRotation() == it->leftRotation) t->SetLocalRotation(it->baseRotation);
        } else if (t->LocalPosition() == it->leftPosition) {
            t->SetLocalPosition(it->basePosition);
        }
    }
    shaken_.clear();
}

// The shake is a chain of `shakeSegments` straight legs between random points around the origin,
// the last one back to the origin. Points are drawn lazily, one per leg as the shake reaches it,
// so a running shake holds no buffer and draws from engine::Random in play order (deterministic).
glm::vec3 TweenSystem::ShakeOffset(TweenData& d, int64_t loop, float fraction) {
    const int n = d.shakeSegments;
    const float spread = std::clamp(d.randomness, 0.0f, 180.0f);
    auto point = [&](int i) -> glm::vec3 {
        if (i >= n - 1) return glm::vec3(0.0f);
        if (i > 0) d.shakeAngle = d.shakeAngle - 180.0f + Random::Range(-spread, spread);
        const float reach = d.fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(n - 1) : 1.0f;
        const float a = d.shakeAngle * kDeg2Rad;
        const glm::vec3 flat(std::cos(a), std::sin(a), 0.0f);
        const glm::vec3 dir = QuatAngleAxis(Random::Range(-spread, spread), glm::vec3(0, 1, 0)) * flat;
        glm::vec3 p = dir * d.strength * reach;
        return p;
    };
    if (loop != d.shakeLoop) {
        d.shakeLoop = loop;
        d.shakeSegment = 0;
        d.segFrom = glm::vec3(0.0f);
        d.shakeAngle = Random::Range(0.0f, 360.0f);
        d.segTo = point(0);
    }
    if (fraction >= 1.0f) return glm::vec3(0.0f);
    const float pos = std::max(fraction, 0.0f) * static_cast<float>(n);
    const int seg = std::min(static_cast<int>(pos), n - 1);
    while (d.shakeSegment < seg) {
        d.segFrom = d.segTo;
        ++d.shakeSegment;
        d.segTo = point(d.shakeSegment);
    }
    const glm::vec3 p = Mix(d.segFrom, d.segTo, pos - static_cast<float>(seg));
    return d.snapping ? glm::round(p) : p;
}

void TweenSystem::Finish(TweenData& d) {
    const int last = d.loops > 0 ? d.loops - 1 : std::max(d.completedLoops, 0);
    Apply(d, last, 1.0);
    FireRepeat(d.onUpdate);
    if (d.state != TweenState::Live) return;
    const int loops = d.loops > 0 ? d.loops : d.completedLoops + 1;
    while (d.completedLoops < loops) {
        ++d.completedLoops;
        FireRepeat(d.onStepComplete);
        if (d.state != TweenState::Live) return;
    }
    d.done = true;
    if (d.inSequence) {
        FireRepeat(d.onComplete);  // the sequence may loop and play it again
    } else {
        MarkDead(d);
        FireOnce(d.onComplete);
    }
}

void TweenSystem::CompleteNow(TweenData& d) {
    if (!Alive(d.target, d.targetKind) ||
        (IsTransformKind(d.kind) && !Alive(d.subject, TargetKind::Component))) {
        MarkDead(d);
        return;
    }
    if (!d.started && !Startup(d)) return;
    if (d.loops < 0) d.loops = d.completedLoops + 1;  // end the loop it is in
    if (d.kind == TweenKind::Sequence) {
        GotoSequence(d, d.seqDuration * d.loops);
    } else {
        Finish(d);
    }
}

// ---- sequences ------------------------------------------------------------------------------

void TweenSystem::GotoSequence(TweenData& d, double t) {
    const double dur = d.seqDuration;
    bool finishing = false;
    int64_t loop = 0;
    double local = 0.0;
    if (dur <= kTimeEpsilon) {
        finishing = true;
        loop = std::max(d.loops, 1) - 1;
    } else if (d.loops >= 0 && t >= dur * d.loops - kTimeEpsilon) {
        finishing = true;
        loop = d.loops - 1;
        local = dur;
    } else {
        loop = static_cast<int64_t>(std::floor((t + kTimeEpsilon) / dur));
        local = std::max(t - static_cast<double>(loop) * dur, 0.0);
    }
    // Too many loops for one update (finishing completes one more): play some now, the rest and
    // the end on the next updates.
    if (!d.inSequence && loop + (finishing ? 1 : 0) - d.completedLoops > kMaxLoopsPerUpdate) {
        finishing = false;
        loop = d.completedLoops + kMaxLoopsPerUpdate;
    }
    while (d.completedLoops < loop) {
        if (!RunItems(d, dur)) return;
        ++d.completedLoops;
        FireRepeat(d.onStepComplete);
        if (d.state != TweenState::Live || d.killRequested) return;
        RewindItems(d);
    }
    if (!RunItems(d, local)) return;
    if (!finishing) {
        FireRepeat(d.onUpdate);
        return;
    }
    FireRepeat(d.onUpdate);
    if (d.state != TweenState::Live) return;
    ++d.completedLoops;
    FireRepeat(d.onStepComplete);
    if (d.state != TweenState::Live) return;
    d.done = true;
    if (d.inSequence) {
        FireRepeat(d.onComplete);
    } else {
        MarkDead(d);
        FireOnce(d.onComplete);
    }
}

bool TweenSystem::RunItems(TweenData& d, double local) {
    // Events between the last pass and `local` (item starts, nested tweens' ends) are visited in
    // time order, so a callback at 0.2 s runs before a tween that ends at 0.3 s completes, however
    // long the frame; items due at the same time run in the order they were added.
    for (;;) {
        double next = local;
        bool found = false;
        for (const SequenceItem& it : d.items) {
            const double bounds[2] = {it.start, it.index != 0 ? it.start + it.span : it.start};
            for (double b : bounds) {
                if (b > d.seqCursor + kTimeEpsilon && b < next - kTimeEpsilon) {
                    next = b;
                    found = true;
                }
            }
        }
        if (!RunPass(d, next)) return false;
        d.seqCursor = next;
        if (!found) return true;
    }
}

bool TweenSystem::RunPass(TweenData& d, double local) {
    // The layout is frozen once the sequence has started, so `items` does not change under us.
    for (SequenceItem& it : d.items) {
        if (local < it.start - kTimeEpsilon) break;  // sorted by start: nothing later is due
        if (it.index == 0) {
            if (!it.fired) {
                it.fired = true;
                FireRepeat(it.callback);
            }
        } else {
            TweenData& c = Slot(it.index);
            if (c.state == TweenState::Live && !c.done) {
                Goto(c, std::min(std::max(local - it.start, 0.0), it.span));
            }
        }
        if (d.state != TweenState::Live || d.killRequested) return false;
    }
    return true;
}

void TweenSystem::RewindItems(TweenData& d) {
    d.seqCursor = -1.0;
    // Backwards, so the earliest item's start value is the one left standing.
    for (auto it = d.items.rbegin(); it != d.items.rend(); ++it) {
        if (it->index == 0) {
            it->fired = false;
            continue;
        }
        TweenData& c = Slot(it->index);
        if (c.state != TweenState::Live) continue;
        if (c.kind == TweenKind::Sequence) RewindItems(c);
        if (c.started && IsShake(c.kind)) {
            // Take the offset off and draw a fresh shake next time.
            Apply(c, c.shakeLoop, 1.0);
            c.shakeLoop = -1;
        } else if (c.started && c.kind != TweenKind::Sequence && c.kind != TweenKind::Delay) {
            if (IsTransformKind(c.kind) && !Alive(c.subject, TargetKind::Component)) {
                MarkDead(c);
                continue;
            }
            Apply(c, 0, 0.0);
        }
        c.done = false;
        c.completedLoops = 0;
        c.position = 0.0;
    }
}

// ---- killing and releasing --------------------------------------------------------------------

void TweenSystem::MarkDead(TweenData& d) {
    if (d.state != TweenState::Live) return;
    d.state = TweenState::Dead;
    dirty_ = true;
    if (d.kind == TweenKind::Sequence) {
        for (SequenceItem& it : d.items) {
            if (it.index != 0) MarkDead(Slot(it.index));
        }
    }
}

void TweenSystem::Kill(uint32_t index, bool complete) {
    TweenData& d = Slot(index);
    if (d.state != TweenState::Live) return;
    if (d.inSequence) {
        log::Warn("a tween inside a sequence is controlled by its sequence; kill the sequence");
        return;
    }
    if (d.busy) {
        // Its own callback is running (or one it started): finish that first.
        d.killRequested = true;
        d.completeRequested = d.completeRequested || complete;
        return;
    }
    if (complete) {
        d.busy = true;
        CompleteNow(d);
        d.busy = false;
        d.killRequested = false;
        d.completeRequested = false;
    }
    MarkDead(d);
}

void TweenSystem::Adopt(uint32_t index) {
    Slot(index).inSequence = true;
    dirty_ = true;
}

int TweenSystem::KillTarget(Handle target, Handle alsoTarget, bool complete) {
    int count = 0;
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t idx = active_[i];
        TweenData& d = Slot(idx);
        if (d.state != TweenState::Live || d.inSequence || d.targetKind == TargetKind::None) continue;
        if (!(d.target == target) && !(alsoTarget.index != 0 && d.target == alsoTarget)) continue;
        Kill(idx, complete);
        ++count;
    }
    // No compaction here: this may run inside a callback while another pass walks `active_`.
    // The slots are released at the end of the next update.
    return count;
}

int TweenSystem::KillAll(bool complete) {
    int count = 0;
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t idx = active_[i];
        const TweenData& d = Slot(idx);
        if (d.state != TweenState::Live || d.inSequence) continue;
        Kill(idx, complete);
        ++count;
    }
    return count;
}

int TweenSystem::CountTarget(Handle target, Handle alsoTarget) const {
    int count = 0;
    for (uint32_t idx : active_) {
        const TweenData& d = Slot(idx);
        if (d.state != TweenState::Live || d.inSequence || d.targetKind == TargetKind::None) continue;
        if (d.target == target || (alsoTarget.index != 0 && d.target == alsoTarget)) ++count;
    }
    return count;
}

void TweenSystem::Release(uint32_t index) {
    TweenData& d = Slot(index);
    for (SequenceItem& it : d.items) {
        if (it.index != 0) Release(it.index);
    }
    // Keep the item buffer: the next sequence in this slot reuses it.
    std::vector<SequenceItem> items = std::move(d.items);
    items.clear();
    d = TweenData{};
    d.items = std::move(items);
    free_.push_back(index);
}

void TweenSystem::Compact() {
    if (!dirty_ || updating_) return;
    dirty_ = false;
    size_t k = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        const uint32_t idx = active_[i];
        TweenData& d = Slot(idx);
        if (d.inSequence) continue;  // its sequence owns it now
        if (d.state != TweenState::Live) {
            if (d.busy) {
                active_[k++] = idx;  // a callback of it is still on the stack: next time
                dirty_ = true;
                continue;
            }
            Release(idx);
            continue;
        }
        active_[k++] = idx;
    }
    active_.resize(k);
}

}  // namespace engine
