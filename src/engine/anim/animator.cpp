/*
 * Runs a state machine over a shared controller and turns its clips into local transforms. Bind
 * resolves the controller's part paths and tracks into tables that share one index, and Restart
 * puts clock, parameters and state back to the beginning; Bind has to come first, because Restart
 * ends by posing the parts from those tables. After that Advance drives each step in a fixed
 * order: transition, clock, events, fade, pose. A parameter set between steps is acted on by the
 * next Advance, while Play switches the state and poses at once.
 */
#include "engine/anim/animator.h"

#include <cmath>
#include <set>

#include "engine/anim/animation_events.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {
namespace {

// CurrentStateName returns a reference, so its fallback has to outlive the call; a local string
// would dangle.
const std::string kNoState;

// A step spanning more loops than this fires each event of the clip once: at a speed of 1e9 the
// loop-by-loop walk would make millions of calls in one frame, and no receiver wants that.
constexpr double kMaxEventLoops = 8.0;

// The key joins the object's name and the message, and the set lives as long as the process, so
// objects that share a name share one warning: 300 units named alike with the same missing part
// log one line.
void ReportOnce(const SceneObject* o, const std::string& what) {
    static std::set<std::string> seen;
    const std::string key = (o ? o->Name() : std::string()) + "|" + what;
    if (seen.insert(key).second) log::Warn("animator on \"{}\": {}", o ? o->Name() : "", what);
}

}  // namespace

// While inactive, only the pointer is stored, and it is bound later, when a hook or a call such as
// Play finds it differs from bound_. While active, passing the same controller again also starts
// it over.
void Animator::SetController(const AnimatorController* c) {
    controller = c;
    if (Owner() && IsActiveAndEnabled()) {
        Bind();
        Restart();
    }
}

void Animator::Bind() {
    // Recorded before the null check, so having no controller also counts as bound and
    // TakeNewController has nothing to do for it.
    bound_ = controller;
    parts_.clear();
    tracks_.clear();
    if (!controller) return;
    const Transform* root = GetTransform();
    for (const std::string& path : controller->partPaths) {
        Part p;
        Transform* t = path.empty() ? const_cast<Transform*>(root) : root->Find(path);
        if (!t) ReportOnce(Owner(), "no part \"" + path + "\" for " + controller->name);
        p.transform = t;
        if (t) {
            p.restPosition = t->LocalPosition();
            p.restRotation = t->LocalRotation();
            p.restScale = t->LocalScale();
        }
        // Added even when the part was not found: parts_, partPaths and the rows of tracks_ share
        // one index, and leaving an entry out would shift later parts onto the wrong tracks.
        // ApplyPose passes over the null transform.
        parts_.push_back(p);
    }
    tracks_.resize(controller->states.size());
    for (size_t s = 0; s < controller->states.size(); ++s) {
        tracks_[s].assign(parts_.size(), nullptr);
        const AnimationClip* clip = controller->states[s].clip;
        if (!clip) continue;
        for (const auto& tr : clip->tracks) {
            for (size_t i = 0; i < controller->partPaths.size(); ++i) {
                // Points into the clip's own track list, which must stay in place while bound. If
                // a clip has two tracks for one path, the later one wins; an entry left null means
                // the state does not animate that part.
                if (controller->partPaths[i] == tr.path) tracks_[s][i] = &tr;
            }
        }
    }
}

void Animator::Restart() {
    params_.assign(controller ? controller->parameters.size() : 0, 0);
    state_ = controller ? controller->defaultState : 0;
    time_ = 0.0f;
    // Makes the next Advance include its start time, so events at time 0 fire although the clock
    // has not passed them.
    entered_ = true;
    fading_ = false;
    prevState_ = -1;
    ++playSerial_;
    recheck_ = true;
    ApplyPose();
}

void Animator::TakeNewController() {
    if (bound_ == controller) return;
    // Another controller (the field set directly): its states and parameters start over.
    Bind();
    Restart();
}

// Bound already when a call before creation took the controller (Play, SetTrigger): binding
// again would take the pose it put on the parts for their rest pose.
void Animator::OnCreate() {
    if (bound_ != controller) Bind();
}

// Binds only when the controller changed, so a repeated enable keeps the rest pose captured at the
// first bind, not the pose the last clip left behind.
void Animator::OnEnable() {
    if (bound_ != controller) Bind();
    Restart();
}

void Animator::OnUpdate() { Advance(Time::Delta()); }

void Animator::SetTrigger(std::string_view name) {
    // Has to come before the lookup and the write: it may swap the parameter table and zero it,
    // which would wipe a trigger set earlier.
    TakeNewController();
    const int p = controller ? controller->FindParameter(name) : -1;
    if (p < 0 || controller->parameters[p].type != AnimatorController::ParamType::Trigger) {
        ReportOnce(Owner(), "no trigger named \"" + std::string(name) + "\"");
        return;
    }
    if (params_.size() == controller->parameters.size()) params_[p] = 1;
    recheck_ = true;
}

void Animator::ResetTrigger(std::string_view name) {
    const int p = controller ? controller->FindParameter(name) : -1;
    if (p >= 0 && params_.size() > static_cast<size_t>(p)) params_[p] = 0;
    recheck_ = true;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    // A const query cannot bind, so a controller that is not bound yet reads as unset; its indices
    // would not match params_, which still belongs to the old one.
    const int p = controller && bound_ == controller ? controller->FindParameter(name) : -1;
    return p >= 0 && static_cast<size_t>(p) < params_.size() &&
           controller->parameters[p].type == AnimatorController::ParamType::Trigger && params_[p];
}

void Animator::SetBool(std::string_view name, bool value) {
    TakeNewController();
    const int p = controller ? controller->FindParameter(name) : -1;
    if (p < 0 || controller->parameters[p].type != AnimatorController::ParamType::Bool) {
        ReportOnce(Owner(), "no bool named \"" + std::string(name) + "\"");
        return;
    }
    if (params_.size() == controller->parameters.size()) params_[p] = value ? 1 : 0;
    recheck_ = true;
}

bool Animator::GetBool(std::string_view name) const {
    const int p = controller && bound_ == controller ? controller->FindParameter(name) : -1;
    return p >= 0 && static_cast<size_t>(p) < params_.size() &&
           controller->parameters[p].type == AnimatorController::ParamType::Bool && params_[p];
}

void Animator::Play(std::string_view name, float normalizedTime) {
    const int s = controller ? controller->FindState(name) : -1;
    if (s < 0) {
        ReportOnce(Owner(), "no state named \"" + std::string(name) + "\"");
        return;
    }
    // Comes after the name check, so an unknown state changes nothing, and before Enter, because
    // the Restart inside would put the default state back.
    TakeNewController();
    Enter(s, 0.0f);
    const AnimationClip* clip = controller->states[s].clip;
    const float t =
        clip && std::isfinite(normalizedTime) ? std::max(0.0f, normalizedTime) * clip->length : 0.0f;
    // A finite input can still overflow when multiplied by the length, and then the clip starts at
    // 0. Values above 1 are kept: 1.5 on a 2 second clip gives 3.0, which ClipTime wraps or
    // clamps.
    time_ = std::isfinite(t) ? t : 0.0f;
    ApplyPose();
}

const std::string& Animator::CurrentStateName() const {
    // The state is the bound controller's: one set into the field is not read until it is taken.
    if (!controller || bound_ != controller || state_ < 0 ||
        static_cast<size_t>(state_) >= controller->states.size())
        return kNoState;
    return controller->states[state_].name;
}

float Animator::NormalizedTime() const {
    // The state is the bound controller's: a controller set while inactive is not read yet.
    if (!controller || bound_ != controller || state_ < 0 ||
        static_cast<size_t>(state_) >= controller->states.size())
        return 0.0f;
    const AnimationClip* clip = controller->states[state_].clip;
    // The clock is not wrapped, so 2.5 means halfway through the third play, and exit times above
    // 1 can be reached. A state without a clip stays at 0.
    return clip ? time_ / clip->length : 0.0f;
}

void Animator::Enter(int state, float fade) {
    const bool canFade = fade > 0.0f && !parts_.empty();
    if (canFade) {
        // The outgoing state and clock must be saved before they are overwritten below. If a fade
        // is already running, the new one starts from the current state alone and drops the older
        // outgoing state.
        prevState_ = state_;
        prevTime_ = time_;
        fading_ = true;
        fade_ = 0.0f;
        fadeDuration_ = fade;
    } else {
        fading_ = false;
    }
    state_ = state;
    time_ = 0.0f;
    entered_ = true;
    ++playSerial_;
    recheck_ = true;
}

bool Animator::TryTransition() {
    if (checkedRevision_ != controller->indexRevision) {
        checkedRevision_ = controller->indexRevision;
        recheck_ = true;
    }
    const bool timed = static_cast<size_t>(state_) < controller->timedFrom.size() &&
                       controller->timedFrom[state_];
    // Without a timed transition the outcome depends only on parameters, state and the transition
    // lists, and a change to one of them raises recheck_. Exit times also depend on the clock, so
    // those states are checked on every step.
    if (!recheck_ && !timed) return false;
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<int>& list =
            pass == 0 ? controller->fromAnyState : controller->fromState[state_];
        for (const int index : list) {
            const auto& tr = controller->transitions[index];
            // Applies to any-state transitions only; one that names its own state as source may
            // re-enter it without the flag.
            if (tr.from == -1 && tr.to == state_ && !tr.canTransitionToSelf) continue;
            if (tr.hasExitTime && NormalizedTime() < tr.exitTime) continue;
            bool ok = true;
            for (const auto& c : tr.conditions) {
                const bool v = params_[c.parameter] != 0;
                // Fails when the value equals the negate flag: a set bool (true) passes "Moving"
                // (negate false) and fails "!Moving" (negate true).
                if (v == c.negate) {
                    ok = false;
                    break;
                }
            }
            if (!ok) continue;
            // Triggers are used up only once all conditions have held, so a transition that fails
            // halfway leaves them set for another.
            for (const auto& c : tr.conditions) {
                if (controller->parameters[c.parameter].type == AnimatorController::ParamType::Trigger)
                    params_[c.parameter] = 0;
            }
            Enter(tr.to, tr.duration);
            return true;
        }
    }
    recheck_ = false;
    return false;
}

// Covers the times after t0 up to and including t1, so consecutive steps neither miss nor repeat
// an event on their shared border. inclusiveStart adds t0 itself for the first step in a state.
void Animator::FireEvents(float t0, float t1, bool inclusiveStart) {
    const AnimationClip* clip = controller->states[state_].clip;
    if (!clip || clip->events.empty() || t1 < t0) return;
    const uint64_t serial = playSerial_;
    const float len = clip->length;
    const auto fire = [&](const AnimationEvent& e) {
        AnimationEvents::Send(*Owner(), e);
        // A receiver may switch the state, disable the animator or destroy the object.
        return serial == playSerial_ && IsActiveAndEnabled() && !IsDestroying();
    };
    if (!clip->loop) {
        // With length 1, a step from 0.9 to 1.3 becomes 0.9 to 1.0 and fires an event at 1.0. The
        // next step clamps to 1.0 on both sides and fires nothing.
        const float a = std::min(t0, len), b = std::min(t1, len);
        if (b <= a && !(inclusiveStart && b == a)) return;
        for (const auto& e : clip->events) {
            if ((e.time > a || (inclusiveStart && e.time >= a)) && e.time <= b) {
                if (!fire(e)) return;
            }
        }
        return;
    }
    // Loop numbers in double: a clock far along gives numbers no integer type is sure to hold.
    const double k0 = std::floor(static_cast<double>(t0) / len), k1 = std::floor(static_cast<double>(t1) / len);
    if (k1 - k0 > kMaxEventLoops) {
        for (const auto& e : clip->events) {
            if (!fire(e)) return;
        }
        return;
    }
    // At most 8 here, so the cast to int cannot overflow.
    const int spanned = static_cast<int>(k1 - k0);
    for (int i = 0; i <= spanned; ++i) {
        const double k = k0 + i;
        for (const auto& e : clip->events) {
            // Puts the event on the unwrapped clock. With length 1, a step from 0.9 to 1.2 covers
            // loops 0 and 1: an event at 0.1 gives 0.1 and 1.1, and only 1.1 fires.
            const float t = static_cast<float>(k) * len + e.time;
            if ((t > t0 || (inclusiveStart && t >= t0)) && t <= t1) {
                if (!fire(e)) return;
            }
        }
    }
}

float Animator::ClipTime(int state, float t) const {
    const AnimationClip* clip = controller->states[state].clip;
    if (!clip) return 0.0f;
    if (clip->loop) return std::fmod(t, clip->length);
    return std::min(t, clip->length);
}

void Animator::Advance(float dt) {
    // NaN slips past every range check below and would stay in the clock for good.
    if (!(speed > 0.0f) || !std::isfinite(speed)) speed = 0.0f;
    if (!controller || !std::isfinite(dt)) return;
    TakeNewController();
    // A clock that would overflow stays where it is rather than turn infinite.
    const auto step = [&](float t, int state) {
        const float next = t + dt * speed * controller->states[state].speed;
        return std::isfinite(next) ? next : t;
    };
    // Runs before the clock moves, so a newly entered state gets this whole step; t0 is read
    // afterwards because Enter sets the clock to 0.
    TryTransition();
    const float t0 = time_;
    time_ = step(time_, state_);
    const bool entered = entered_;
    // Cleared before the events go out: a receiver that calls Play sets it again, and clearing it
    // later would lose the new state's events at its start time.
    entered_ = false;
    FireEvents(t0, time_, entered);
    if (!IsActiveAndEnabled() || IsDestroying()) return;
    if (fading_) {
        // The outgoing clip keeps moving during the fade, but its events no longer fire.
        prevTime_ = step(prevTime_, prevState_);
        // Uses plain dt, so playback speed does not shorten a fade. A 0.1 second fade with steps
        // of 0.025 shows a weight of 0.25 on its first step.
        fade_ += dt;
        if (fade_ >= fadeDuration_) fading_ = false;
    }
    ApplyPose();
}

void Animator::ApplyPose() {
    if (!controller || parts_.empty()) return;
    if (!Screen::Drawn() && cullingMode == AnimatorCullingMode::CullUpdateTransforms) return;
    const float t = ClipTime(state_, time_);
    const float tp = fading_ ? ClipTime(prevState_, prevTime_) : 0.0f;
    const float w = fading_ && fadeDuration_ > 0.0f ? std::min(fade_ / fadeDuration_, 1.0f) : 1.0f;
    const auto& cur = tracks_[state_];
    for (size_t i = 0; i < parts_.size(); ++i) {
        Transform* tr = parts_[i].transform.Get();
        if (!tr) continue;
        const Part& p = parts_[i];
        const auto sample = [&](const AnimationClip::Track* k, float at, glm::vec3& pos, glm::quat& rot, glm::vec3& scl) {
            // Each channel falls back on its own: a track with only rotation keys still takes
            // position and scale from the rest pose.
            pos = k && !k->position.empty() ? SampleKeys(k->position, at) : p.restPosition;
            rot = k && !k->rotation.empty() ? SampleKeys(k->rotation, at) : p.restRotation;
            scl = k && !k->scale.empty() ? SampleKeys(k->scale, at) : p.restScale;
        };
        glm::vec3 pos, scl;
        glm::quat rot;
        sample(cur[i], t, pos, rot, scl);
        if (w < 1.0f) {
            glm::vec3 pp, ps;
            glm::quat pr;
            sample(tracks_[prevState_][i], tp, pp, pr, ps);
            pos = pp + (pos - pp) * w;
            scl = ps + (scl - ps) * w;
            // A quaternion and its negative are the same rotation; choosing the sign with a
            // non-negative dot product blends along the shorter arc.
            rot = glm::slerp(pr, glm::dot(pr, rot) < 0.0f ? -rot : rot, w);
        }
        // All three channels are written for every part found, so a local transform set elsewhere
        // on such a part lasts only until the next pose.
        tr->SetLocalPosition(pos);
        tr->SetLocalRotation(rot);
        tr->SetLocalScale(scl);
    }
}

}  // namespace engine
