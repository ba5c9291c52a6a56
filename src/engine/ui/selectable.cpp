/*
 * Decides whether a widget reacts to the pointer and which tint its subtree gets. Pointer down
 * latches the press and pointer up clears it, while interactability is worked out anew on each
 * query by walking up the parents.
 */
#include "engine/ui/selectable.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

namespace engine {

bool Selectable::IsInteractable() const {
    if (!interactable || !IsActiveAndEnabled()) return false;
    for (const Transform* t = GetTransform(); t; t = t->Parent()) {
        RectTransform* r = RectTransform::Find(t->Owner());
        if (!r) break;  // above the canvas
        if (const CanvasGroup* g = r->CachedParts().group; g && !g->interactable) return false;
    }
    return true;
}

glm::vec4 Selectable::CurrentTint() const {
    // Checked before the press, so a widget that stops being interactable while held shows
    // disabledColor.
    if (!IsInteractable()) return disabledColor;
    if (pressed_) return pressedColor;
    return glm::vec4(1.0f);
}

void Selectable::OnPointerDown(const PointerEvent&) { pressed_ = IsInteractable(); }

void Selectable::OnPointerUp(const PointerEvent&) { pressed_ = false; }

}  // namespace engine
