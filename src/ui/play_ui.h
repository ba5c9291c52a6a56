// The play screen: the money and level texts, the tip and guide, the level panel, the progress
// bar, and the pop-ups the crowd shows when it grows or shrinks.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_image.h"

namespace game {

class PlayUI : public engine::Behaviour {
public:
    engine::Ref<engine::Text> coinText;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::SceneObject> tip;
    engine::Ref<engine::SceneObject> tipTitle;
    engine::Ref<engine::SceneObject> guide;
    engine::Ref<engine::SceneObject> levelPanel;
    engine::Ref<engine::SceneObject> progressBar;
    engine::Ref<engine::UiImage> progressFill;
    engine::Ref<engine::SceneObject> join;  // pop-up when the crowd grows
    engine::Ref<engine::SceneObject> drop;  // pop-up when the crowd shrinks

    void UpdateUI(int money, int level);
    void HideTip();
    void HideTipTitle();
    void ShowGuide();
    void HideGuide();
    void HideLevel();
    void ShowProgress();
    // Fraction of the track run, 0..1.
    void SetProgress(float fraction);
    // Play the pop-up: it grows in, holds, shrinks away; a pop-up still showing is not restarted.
    void ShowJoin();
    void ShowDrop();
};

}  // namespace game
