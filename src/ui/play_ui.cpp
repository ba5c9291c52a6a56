#include "ui/play_ui.h"

#include "data/g.h"
#include "engine/core/mathf.h"

namespace game {

namespace {
void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}
}  // namespace

void PlayUI::UpdateUI(int money, int level) {
    if (coinText) coinText->SetText(G::FormatNum(money));
    if (levelText) levelText->SetText("Level " + std::to_string(level));
}

void PlayUI::HideTip() { SetShown(tip, false); }
void PlayUI::HideTipTitle() { SetShown(tipTitle, false); }
void PlayUI::ShowGuide() { SetShown(guide, true); }
void PlayUI::HideGuide() { SetShown(guide, false); }
void PlayUI::HideLevel() { SetShown(levelPanel, false); }
void PlayUI::ShowProgress() { SetShown(progressBar, true); }

void PlayUI::SetProgress(float fraction) {
    if (progressFill) progressFill->SetFillAmount(engine::Clamp01(fraction));
}

}  // namespace game
