#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace engine {

float Slider::Clamped(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (wholeNumbers) {
        // Rounded first, then kept to the whole numbers inside the range: rounding after the
        // clamp could leave it (0.5 in 0.2..0.8 gave 1).
        const float first = std::ceil(lo), last = std::floor(hi);
        if (first <= last) return std::clamp(std::round(v), first, last);
    }
    return std::clamp(v, lo, hi);  // also when no whole number lies in the range
}

float Slider::NormalizedValue() const {
    const float t = (value_ - minValue) / (maxValue - minValue);
    // An empty range, or a bound that is not a number (set by a script): the slider's start.
    return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
}

void Slider::SetValue(float v) {
    if (std::isnan(v)) return;  // no place on the slider; and NaN != NaN would notify every time
    const float nv = Clamped(v);
    if (nv == value_) return;
    value_ = nv;
    UpdateVisuals();
    onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
    if (!std::isnan(v)) value_ = Clamped(v);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const float t = NormalizedValue();
    if (RectTransform* f = fillRect.Get()) {
        f->anchorMin.x = 0.0f;
        f->anchorMax.x = t;
    }
    if (RectTransform* h = handleRect.Get()) h->anchorMin.x = h->anchorMax.x = t;
}

void Slider::SetFromPointer(glm::vec2 p) {
    RectTransform* area = nullptr;
    for (RectTransform* r : {fillRect.Get(), handleRect.Get()}) {
        if (!area && r && r->GetTransform()->Parent()) {
            area = RectTransform::Of(r->GetTransform()->Parent()->Owner());
        }
    }
    if (!area) area = RectTransform::Of(Owner());
    const UiRect rect = area->LocalRect();
    if (rect.size.x <= 0.0f) return;
    const glm::vec2 local = area->ScreenToLocal(p);
    SetNormalizedValue(std::clamp((local.x - rect.min.x) / rect.size.x, 0.0f, 1.0f));
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEvent& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

}  // namespace engine
