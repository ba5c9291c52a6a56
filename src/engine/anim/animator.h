// engine/anim — plays an AnimatorController on its object's named parts.
//
// Each frame (OnUpdate, game time times `speed`): the first transition whose conditions hold
// moves to its state (cross-fading over its duration); the state's clip advances by
// Time::Delta() * speed * state speed; events the clip passes fire on this object's behaviours
// (see animation_events.h): an event at the clip's end fires once per loop, and a state's events
// at time 0 fire when the state is entered. Then the parts' local transforms are set from the
// clip. Parts no clip of the state animates keep their rest pose (as the template built them).
//
// Culling: an animator in CullUpdateTransforms mode still runs its states, transitions and
// events when nothing is drawn (Screen::Drawn() is false: a headless run), but does not write its parts' transforms —
// in a big crowd that is most of the animation cost, and nobody sees the poses. Game code that
// needs a part where the clip puts it uses AlwaysAnimate.
//
// Enabling the animator (or its object) starts over: default state, time 0, triggers and bools
// cleared — a pooled unit coming back plays from the start. A disabled animator leaves its parts
// where they are.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {

class Transform;

enum class AnimatorCullingMode { AlwaysAnimate = 0, CullUpdateTransforms = 1 };

class Animator final : public Behaviour {
public:
    const AnimatorController* controller = nullptr;
    AnimatorCullingMode cullingMode = AnimatorCullingMode::AlwaysAnimate;

    // Playback speed of every state; event times scale with it. A negative or non-finite speed
    // (NaN, infinity) plays as 0 and is set to 0 by the next Advance.
    float speed = 1.0f;

    void SetController(const AnimatorController* c);
    float Speed() const { return speed; }
    void SetSpeed(float s) { speed = std::isfinite(s) && s > 0.0f ? s : 0.0f; }

    // Unknown names are reported once and ignored.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    bool IsTriggerSet(std::string_view name) const;

    // Jumps to a state at once (no cross-fade) at a normalized time (0: start, 1: one length).
    void Play(std::string_view state, float normalizedTime = 0.0f);
    const std::string& CurrentStateName() const;
    bool IsInState(std::string_view name) const { return CurrentStateName() == name; }
    float NormalizedTime() const;  // lengths of the clip played in the current state
    bool IsInTransition() const { return fading_; }

    // Advances by `dt` seconds of game time (OnUpdate passes Time::Delta()). A non-finite `dt` is
    // ignored: the clock never holds NaN or infinity. A step that spans many loops of the clip
    // (a huge speed, a long hitch) fires each of its events once, not once per loop.
    void Advance(float dt);

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;

private:
    struct Part {
        Ref<Transform> transform;
        glm::vec3 restPosition{0.0f};
        glm::quat restRotation{1, 0, 0, 0};
        glm::vec3 restScale{1.0f};
    };
    void Bind();
    void Restart();
    void TakeNewController();
    void Enter(int state, float fade);
    bool TryTransition();
    void FireEvents(float t0, float t1, bool inclusiveStart);
    void ApplyPose();
    float ClipTime(int state, float t) const;

    const AnimatorController* bound_ = nullptr;
    std::vector<Part> parts_;
    std::vector<std::vector<const AnimationClip::Track*>> tracks_;  // [state][part]
    std::vector<uint8_t> params_;
    int state_ = 0;
    float time_ = 0.0f;  // seconds into the state's clip, not wrapped
    bool entered_ = true;
    int prevState_ = -1;
    float prevTime_ = 0.0f;
    bool fading_ = false;
    float fade_ = 0.0f, fadeDuration_ = 0.0f;
    uint64_t playSerial_ = 0;  // rises on every state change; stops an event batch midway
    // Set by whatever may let a transition apply (a parameter, the state, the controller's
    // transitions); cleared by a check that found none.
    bool recheck_ = true;
    uint64_t checkedRevision_ = 0;
};

}  // namespace engine
