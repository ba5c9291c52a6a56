/*
 * Forwards a behaviour's requests to the one Engine, which holds the routines, delayed calls and
 * dispatch flags, so an Engine must exist whenever these run.
 */
#include "engine/core/behaviour.h"

#include "engine/core/engine.h"

namespace engine {

Behaviour::~Behaviour() = default;

// Clears this behaviour's bit for that call, so an override calling it would get no further ones.
void Behaviour::OnUpdate() { Engine::Get().NotOverridden(this, Engine::kCallsUpdate); }
void Behaviour::OnFixedUpdate() { Engine::Get().NotOverridden(this, Engine::kCallsFixedUpdate); }
void Behaviour::OnLateUpdate() { Engine::Get().NotOverridden(this, Engine::kCallsLateUpdate); }

void Behaviour::SetEnabled(bool enabled) { Engine::Get().SetBehaviourEnabled(this, enabled); }

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    return Engine::Get().StartRoutine(this, std::move(routine));
}
void Behaviour::StopRoutine(RoutineHandle h) { Engine::Get().StopRoutine(this, h); }
void Behaviour::StopAllRoutines() { Engine::Get().StopAllRoutines(this); }

void Behaviour::Invoke(std::string name, float delay, std::function<void()> call) {
    Engine::Get().AddInvoke(this, std::move(name), delay, 0.0f, std::move(call));
}
void Behaviour::InvokeRepeating(std::string name, float delay, float interval,
                                std::function<void()> call) {
    // AddInvoke takes 0 as "call once", so an interval of 0 or less becomes 0.0001 and repeats, at
    // most once a frame.
    Engine::Get().AddInvoke(this, std::move(name), delay, interval > 0 ? interval : 0.0001f,
                            std::move(call));
}
void Behaviour::CancelInvoke(std::string_view name) {
    Engine::Get().CancelInvoke(this, name, false);
}
void Behaviour::CancelInvoke() { Engine::Get().CancelInvoke(this, {}, true); }
// Already false inside a one-shot's own call, which is marked cancelled before it runs.
bool Behaviour::IsInvoking(std::string_view name) const {
    return Engine::Get().IsInvoking(this, name);
}

}  // namespace engine
