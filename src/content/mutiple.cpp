/*
 * Holds a gate's multiplier and its label, and gives the value out once. OnCreate looks up the
 * label that IninDoor later writes to; without one the gate still works, only its number stays
 * unseen.
 */
#include "content/mutiple.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/text_label.h"
#include "engine/tween/tweens.h"

namespace game {

void Mutiple::OnCreate() {
    if (!doorText) {
        if (engine::Transform* label = GetTransform()->Find("DoorText")) doorText = label->Owner();
    }
    if (!doorText) {
        engine::log::Error("{}: the gate has no \"DoorText\" child; its multiplier is not shown",
                           engine::ObjectPath(*Owner()));
    }
}

void Mutiple::IninDoor(int mut) {
    mutiple = mut;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on assigning "x" + ... here.
    text.assign(1, 'x');
    text += std::to_string(mut);
    if (doorText) {
        if (auto* label = doorText->GetComponentInChildren<engine::TextLabel>(true))
            label->text = text;
    }
}

int Mutiple::GetMutiple() {
    const int value = mutiple;
    // Clearing the value makes the read one-time: a gate set to 3 returns 3, then 0 until IninDoor
    // sets it again.
    mutiple = 0;
    SetColliderEnabled(false);
    return value;
}

void Mutiple::Hide() {
    // The tween ends after this call has returned, so the callback holds a reference it can test
    // in case the gate was destroyed meanwhile.
    engine::Ref<engine::SceneObject> self(Owner());
    engine::Tweens::Scale(GetTransform(), 0.0f, 0.3f).SetDelay(0.3f).OnComplete([self] {
        if (self) self->SetActive(false);
    });
}

void Mutiple::SetColliderEnabled(bool enabled) {
    std::vector<engine::Collider*> colliders;
    Owner()->GetComponentsInChildren<engine::Collider>(colliders, true);
    for (engine::Collider* c : colliders) c->SetEnabled(enabled);
}

}  // namespace game
