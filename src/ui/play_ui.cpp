#include "ui/play_ui.h"

#include "data/g.h"

namespace game {

namespace {
void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}
}  // namespace

void PlayUI::UpdateUI(int money, int level) {
    coinText = G::FormatNum(money);
    levelText = "Level " + std::to_string(level);
}

void PlayUI::HideTip() { SetShown(tip, false); }
void PlayUI::HideTipTitle() { SetShown(tipTitle, false); }
void PlayUI::ShowGuide() { SetShown(guide, true); }
void PlayUI::HideGuide() { SetShown(guide, false); }
void PlayUI::HideLevel() { SetShown(levelPanel, false); }
void PlayUI::ShowProgress() { SetShown(progressBar, true); }

}  // namespace game
