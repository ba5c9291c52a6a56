/*
 * Takes the effect out first, because a child of a deactivated object would not show.
 */
#include "content/equipment.h"

#include "engine/core/transform.h"

namespace game {

void Equipment::BePickUp() {
    if (colliderFx) {
        engine::Transform* up = GetTransform()->Parent();
        colliderFx->GetTransform()->SetParent(up, true);
        colliderFx->SetActive(true);
    }
    Owner()->SetActive(false);
}

}  // namespace game
