// engine/core — a behaviour: a component with a life cycle.
//
// Calls, in order of life (pinned by tests/engine/core):
//   OnCreate      once, the first time the object is active in the hierarchy
//   OnEnable      each time it becomes enabled and active in the hierarchy
//   OnStart       once, before the first OnUpdate, in the frame after it was enabled
//   OnFixedUpdate every physics step; then contact calls
//   OnUpdate      every frame
//   OnLateUpdate  every frame after routines and tweens
//   OnDisable     when it is disabled or its object (or an ancestor) is deactivated
//   OnDestroy     when it is deleted at the end of the frame it was destroyed in
// Objects of a scene being loaded are all created and enabled before any gets OnStart.
// Calls pair up: OnDestroy follows OnCreate, OnDisable follows OnEnable, and a behaviour that
// came to an object already being destroyed gets none of them (see Destroy in scene_object.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {

class Collider;
struct Collision;

class Behaviour : public Component {
public:
    Behaviour() { behaviour_ = this; }
    ~Behaviour() override;

    bool Enabled() const { return enabled_; }
    // From the OnEnable or OnDisable that a SetEnabled on this behaviour caused, one switch back
    // is taken (one that disables itself in OnEnable is fine); a switch from the calls of that
    // one is refused with an error, as flipping back and forth would never end.
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const { return enabledCalled_; }

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    // The three per-frame calls go only to behaviours that override them: the base versions
    // take the behaviour off that call's list the first time they run, so a crowd of units
    // whose colliders and effects never update costs the frame nothing for them. An override
    // therefore never calls these base versions.
    virtual void OnUpdate();
    virtual void OnFixedUpdate();
    virtual void OnLateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Contacts (physics). `other` is valid for the duration of the call.
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}

    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}

    // Starts `routine` now: it runs until its first wait. Returns a null handle (and logs) when
    // the object is not active in the hierarchy, since the routine would be stopped at once.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Calls `call` after `delay` seconds of game time, even while the object is inactive; dropped
    // when the behaviour is destroyed. `name` is for logs and cancelling.
    void Invoke(std::string name, float delay, std::function<void()> call);
    // Repeats every `interval` seconds after the first call at `delay`.
    void InvokeRepeating(std::string name, float delay, float interval, std::function<void()> call);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();  // all of this behaviour's delayed calls
    bool IsInvoking(std::string_view name) const;

private:
    friend class Engine;
    bool enabled_ = true;
    uint8_t switchingEnabled_ = 0;  // SetEnabled calls on it whose OnEnable/OnDisable run
    bool created_ = false;        // OnCreate has run
    bool enabledCalled_ = false;  // OnEnable has run and OnDisable has not since
    bool started_ = false;
    bool startQueued_ = false;
    // It has started a routine or a delayed call at some time: only then can turning it off have
    // any of them to end (most behaviours never start one).
    bool scheduled_ = false;
    size_t dispatchIndex_ = 0;
};

}  // namespace engine
