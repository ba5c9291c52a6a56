#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {

RectTransform* RectTransform::Of(SceneObject* object) {
    if (!object) return nullptr;
    if (auto* r = object->GetComponent<RectTransform>()) return r;
    return object->AddComponent<RectTransform>();
}

void RectTransform::SetAnchoredPosition(glm::vec2 p) {
    anchoredPosition_ = p;
    hasAnchored_ = true;
    if (!synced_ || !Owner()) return;
    // Keep the Transform in step at once, so a position read in the same frame is current.
    Transform* t = GetTransform();
    const glm::vec3 local = t->LocalPosition();
    lastLocal_ = anchorRef_ + p;
    t->SetLocalPosition({lastLocal_.x, lastLocal_.y, local.z});
}

void RectTransform::SetSize(glm::vec2 size) {
    sizeDelta = size - parentSize_ * (anchorMax - anchorMin);
    size_ = size;
}

glm::vec2 RectTransform::ScreenPosition() const {
    return glm::vec2(GetTransform()->Position());
}

void RectTransform::SetScreenPosition(glm::vec2 p) {
    Transform* t = GetTransform();
    const glm::vec3 w = t->Position();
    t->SetPosition({p.x, p.y, w.z});
}

glm::vec2 RectTransform::ScreenSize() const {
    const glm::mat4& m = GetTransform()->LocalToWorld();
    const glm::vec2 s = synced_ ? size_ : sizeDelta;
    return {s.x * glm::length(glm::vec3(m[0])), s.y * glm::length(glm::vec3(m[1]))};
}

glm::vec2 RectTransform::ScreenToLocal(glm::vec2 p) const {
    return glm::vec2(GetTransform()->InverseTransformPoint({p.x, p.y, GetTransform()->Position().z}));
}

bool RectTransform::ContainsScreenPoint(glm::vec2 p) const {
    return LocalRect().Contains(ScreenToLocal(p));
}

void RectTransform::Layout(const UiRect& parentRect) {
    parentSize_ = parentRect.size;
    size_ = parentRect.size * (anchorMax - anchorMin) + sizeDelta;
    anchorRef_ = parentRect.min + parentRect.size * (anchorMin + (anchorMax - anchorMin) * pivot);
    Transform* t = GetTransform();
    const glm::vec3 local = t->LocalPosition();
    const glm::vec2 localXY(local);
    if (!synced_) {
        if (!hasAnchored_) anchoredPosition_ = localXY - anchorRef_;
    } else if (localXY != lastLocal_) {
        // Moved through its Transform (a tween, a routine): that is the new anchored position.
        anchoredPosition_ = localXY - anchorRef_;
    }
    const glm::vec2 want = anchorRef_ + anchoredPosition_;
    if (want != localXY) t->SetLocalPosition({want.x, want.y, local.z});
    lastLocal_ = want;
    synced_ = true;
}

}  // namespace engine
