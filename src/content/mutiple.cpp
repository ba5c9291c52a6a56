#include "content/mutiple.h"

#include <vector>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"

namespace game {

namespace {

engine::Routine ShrinkAway(engine::Ref<engine::Transform> t) {
    co_await engine::WaitSeconds{0.3f};
    const glm::vec3 from = t ? t->LocalScale() : glm::vec3(1.0f);
    float elapsed = 0.0f;
    while (t && elapsed < 0.3f) {
        co_await engine::NextFrame{};
        elapsed += engine::Time::Delta();
        if (t) t->SetLocalScale(from * (1.0f - std::min(elapsed / 0.3f, 1.0f)));
    }
    if (t) t->Owner()->SetActive(false);
}

}  // namespace

void Mutiple::OnCreate() {
    if (!doorText) {
        if (engine::Transform* label = GetTransform()->Find("DoorText")) doorText = label->Owner();
    }
}

void Mutiple::IninDoor(int mut) {
    mutiple = mut;
    text = "x" + std::to_string(mut);
    // TODO(render): hand `text` to the gate's world-space label once labels exist.
}

int Mutiple::GetMutiple() {
    const int value = mutiple;
    mutiple = 0;
    SetColliderEnabled(false);
    return value;
}

void Mutiple::Hide() { StartRoutine(ShrinkAway(GetTransform())); }

void Mutiple::SetColliderEnabled(bool enabled) {
    std::vector<engine::Collider*> colliders;
    Owner()->GetComponentsInChildren<engine::Collider>(colliders, true);
    for (engine::Collider* c : colliders) c->SetEnabled(enabled);
}

}  // namespace game
