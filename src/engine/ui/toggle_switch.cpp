/*
 * Drives a switch from one position between 0 (off) and 1 (on): Init and Toggle set the state,
 * OnUpdate moves the position towards it, and Apply derives the knob's place, track colour and
 * visible label from that position.
 */
#include "engine/ui/toggle_switch.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace engine {

void ToggleSwitch::Init(bool on) {
    on_ = isOn = on;
    position_ = on ? 1.0f : 0.0f;
    Apply();
}

void ToggleSwitch::Toggle() {
    on_ = isOn = !on_;
    if (!(duration > 0.0f)) position_ = on_ ? 1.0f : 0.0f;
    Apply();
}

void ToggleSwitch::OnUpdate() {
    const float target = on_ ? 1.0f : 0.0f;
    if (position_ == target) return;
    // A duration set to 0, below it or to NaN while the knob slides: it lands at once.
    const float step = duration > 0.0f ? Time::UnscaledDelta() / duration : 1.0f;
    // The clamp lands exactly on 0 or 1, which the equality test above needs to end the slide.
    position_ = on_ ? std::min(1.0f, position_ + step) : std::max(0.0f, position_ - step);
    Apply();
}

void ToggleSwitch::Apply() {
    const float p = position_;
    const float e = p * p * (3.0f - 2.0f * p);  // ease in and out
    if (RectTransform* h = handle.Get()) {
        const float track = RectTransform::Of(Owner())->Size().x;
        // A track 100 wide, a knob 40 wide and padding 8 give 22, so the knob runs from -22 to 22.
        const float travel = std::max(0.0f, track * 0.5f - h->Size().x * 0.5f - padding);
        h->SetAnchoredPosition({-travel + 2.0f * travel * e, h->AnchoredPosition().y});
    }
    if (UiImage* bg = background.Get()) bg->color = offColor + (onColor - offColor) * e;
    const bool showOn = p >= 0.5f;
    if (SceneObject* o = onObject.Get(); o && o->ActiveSelf() != showOn) o->SetActive(showOn);
    if (SceneObject* o = offObject.Get(); o && o->ActiveSelf() == showOn) o->SetActive(!showOn);
}

}  // namespace engine
