#include "engine/ui/rect_transform.h"

#include <cmath>
#include <typeinfo>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/selectable.h"

namespace engine {

RectTransform* RectTransform::Find(const SceneObject* object) {
    if (!object) return nullptr;
    // The class is final: an exact type match is enough, and far cheaper than a cast search.
    for (const auto& c : object->Components()) {
        const Component& component = *c;
        if (typeid(component) == typeid(RectTransform) && !component.IsDestroying()) {
            return static_cast<RectTransform*>(c.get());
        }
    }
    return nullptr;
}

RectTransform* RectTransform::Of(SceneObject* object) {
    if (!object) return nullptr;
    if (auto* r = Find(object)) return r;
    return object->AddComponent<RectTransform>();
}

const RectTransform::Parts& RectTransform::CachedParts() {
    const auto& comps = Owner()->Components();
    bool same = comps.size() == partsSeen_.size();
    for (size_t i = 0; same && i < comps.size(); ++i) same = comps[i]->GetHandle() == partsSeen_[i];
    if (same) return parts_;
    partsSeen_.clear();
    parts_ = Parts{};
    for (const auto& c : comps) {
        partsSeen_.push_back(c->GetHandle());
        Component* p = c.get();
        if (auto* g = dynamic_cast<Graphic*>(p)) parts_.graphics.push_back(g);
        if (auto* g = dynamic_cast<CanvasGroup*>(p); g && !parts_.group) parts_.group = g;
        if (auto* m = dynamic_cast<RectMask*>(p); m && !parts_.mask) parts_.mask = m;
        if (auto* s = dynamic_cast<Selectable*>(p); s && !parts_.selectable) parts_.selectable = s;
    }
    return parts_;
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
    // Interface elements turn about z only: invert the 2D part of the world matrix, which is
    // much cheaper than a 4 × 4 inverse per hit test.
    const glm::mat4& m = GetTransform()->LocalToWorld();
    const glm::vec2 ax(m[0]), ay(m[1]), t(m[3]);
    const float det = ax.x * ay.y - ay.x * ax.y;
    if (std::abs(det) < 1e-12f) return glm::vec2(1e30f);  // squashed flat: hits nothing
    const glm::vec2 d = p - t;
    return {(d.x * ay.y - ay.x * d.y) / det, (ax.x * d.y - d.x * ax.y) / det};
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
        if (!hasAnchored_) anchoredPosition_ = localXY;  // a local position given before layout is taken as offset from the anchor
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
