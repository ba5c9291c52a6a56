// engine/ui — an on/off switch: a knob that slides across a track, the track's colour telling
// on from off.
//
// Init(on) sets the state at once, with no animation and no event (a settings window showing the
// stored value). Toggle() flips it and slides the knob over `duration` seconds of real time, so it
// animates even while the game is paused. A tap on the switch runs onClick and nothing else: the
// owner decides (store the setting, then Toggle()). `onObject` / `offObject`, when set, are shown
// for their state ("ON"/"OFF" labels), swapped half-way through the slide.
#pragma once

#include "engine/ui/button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class ToggleSwitch : public Button {
public:
    bool isOn = false;  // the state at creation (templates)
    Ref<RectTransform> handle;
    Ref<UiImage> background;
    glm::vec4 onColor{0.30f, 0.80f, 0.40f, 1.0f};
    glm::vec4 offColor{0.62f, 0.64f, 0.70f, 1.0f};
    float padding = 8.0f;     // canvas units between the knob and the track's end
    float duration = 0.15f;   // seconds of the slide
    Ref<SceneObject> onObject;
    Ref<SceneObject> offObject;

    bool IsOn() const { return on_; }
    void Init(bool on);
    void Toggle();
    bool IsAnimating() const { return position_ != (on_ ? 1.0f : 0.0f); }
    // 0 at off, 1 at on; in between while sliding.
    float KnobPosition() const { return position_; }

    void OnCreate() override { Init(isOn); }
    void OnUpdate() override;

private:
    void Apply();
    bool on_ = false;
    float position_ = 0.0f;
};

}  // namespace engine
