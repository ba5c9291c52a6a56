// The play screen: money and level texts, the tip and guide, the level panel and the progress bar.
//
// TODO: bind to the interface widgets (texts, the progress bar) once they exist; until then the
// screen keeps its values so the game logic can run headless.
#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace game {

class PlayUI : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> tip;
    engine::Ref<engine::SceneObject> tipTitle;
    engine::Ref<engine::SceneObject> guide;
    engine::Ref<engine::SceneObject> levelPanel;
    engine::Ref<engine::SceneObject> progressBar;

    std::string coinText;
    std::string levelText;

    void UpdateUI(int money, int level);
    void HideTip();
    void HideTipTitle();
    void ShowGuide();
    void HideGuide();
    void HideLevel();
    void ShowProgress();
};

}  // namespace game
