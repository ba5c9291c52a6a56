#include "content/equipment_control.h"

#include "engine/core/mathf.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace game {

void EquipmentControl::Hide(engine::Transform* parent, const glm::vec3& startRotate, float delay) {
    if (!Owner()->ActiveSelf()) Owner()->SetActive(true);
    slot_ = parent;
    startRotate_ = startRotate;
    flying_ = true;
    CancelInvoke("PutBack");
    // A delayed call rather than a routine: it must still run if the weapon's object is
    // deactivated in flight.
    Invoke("PutBack", delay, [this] { PutBack(); });
}

void EquipmentControl::PutBack() {
    flying_ = false;
    Owner()->SetActive(false);
    engine::Transform* t = GetTransform();
    if (!slot_) {
        // The unit was destroyed (not pooled) while its weapon flew: nothing to return to.
        engine::Destroy(Owner());
        return;
    }
    t->SetParent(slot_.Get(), false);
    t->SetLocalPosition(glm::vec3(0.0f));
    t->SetLocalEulerAngles(startRotate_);
    if (auto* c = Owner()->GetComponent<engine::SphereCollider>()) engine::Destroy(c);
    if (auto* b = Owner()->GetComponent<engine::RigidBody>()) engine::Destroy(b);
}

}  // namespace game
