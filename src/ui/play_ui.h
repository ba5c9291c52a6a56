// The play screen: the money and level texts, the tip and guide, the level panel and the
// progress bar.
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

    void UpdateUI(int money, int level);
    void HideTip();
    void HideTipTitle();
    void ShowGuide();
    void HideGuide();
    void HideLevel();
    void ShowProgress();
    // Fraction of the track run, 0..1.
    void SetProgress(float fraction);
};

}  // namespace game
