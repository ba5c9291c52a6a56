// engine/ui — a horizontal slider: a value between minValue and maxValue (0…1 by default) that
// the player sets by pressing or dragging along it.
//
// The value shows through two optional children that the slider moves: `fillRect` is stretched
// from the left edge of its parent to the value, `handleRect` is anchored at the value. The
// pointer maps onto the rectangle of fillRect's parent (or handleRect's parent, or the slider's
// own). onValueChanged gets the new value whenever it changes, by the pointer or by SetValue.
#pragma once

#include <cmath>

#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Slider : public Selectable {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    UiEvent<float> onValueChanged;

    float Value() const { return value_; }
    // Clamped to the range; with wholeNumbers, the nearest whole number inside it (when the range
    // holds none, just clamped). Notifies when it changes. A NaN value is ignored.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }
    // The value read by template ("value").
    void SetInitialValue(float v) {
        if (!std::isnan(v)) value_ = Clamped(v);
    }

    int PointerEvents() const override { return kPointerDown | kPointerUp | kPointerDrag; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    // Fields arrive in any order from a template: the value is clamped and rounded once all are in.
    void OnCreate() override { SetValueWithoutNotify(value_); }

private:
    float Clamped(float v) const;
    void SetFromPointer(glm::vec2 p);
    void UpdateVisuals();
    float value_ = 0.0f;
};

}  // namespace engine
