/*
 * Writes texts, visibility and bar fill straight to the assigned elements, skipping unset ones,
 * and runs the join and drop pop-ups as a chain of tweens in which each step starts the next.
 */
#include "ui/play_ui.h"

#include "data/g.h"
#include "engine/core/mathf.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"

namespace game {

namespace {
void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

// Grows in to 0.7 in 0.5 s, holds 0.2 s, shrinks away in 0.1 s, then hides.
void PlayPopup(const engine::Ref<engine::SceneObject>& popup) {
    // Being active doubles as the busy mark, so calls within the 0.5 + 0.2 + 0.1 = 0.8 s run are
    // dropped. A pop-up must therefore start out inactive in the scene, or it would never play.
    if (!popup || popup->ActiveSelf()) return;
    engine::Transform* t = popup->GetTransform();
    // Scaled to zero before it is activated, so it does not appear at its old size.
    t->SetLocalScale(glm::vec3(0.0f));
    popup->SetActive(true);
    engine::Tweens::Scale(t, 0.7f, 0.5f).OnComplete([popup] {
        if (!popup) return;
        engine::Tweens::Delay(
            0.2f,
            [popup] {
                // The reference is tested again at each step, as the object may have gone during
                // the wait.
                if (!popup) return;
                engine::Tweens::Scale(popup->GetTransform(), 0.0f, 0.1f).OnComplete([popup] {
                    if (popup) popup->SetActive(false);
                });
            },
            popup.Get());
    });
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

void PlayUI::ShowJoin() { PlayPopup(join); }
void PlayUI::ShowDrop() { PlayPopup(drop); }

void PlayUI::SetProgress(float fraction) {
    // Clamped, so a run past the end, say 1.2, shows a full bar.
    if (progressFill) progressFill->SetFillAmount(engine::Clamp01(fraction));
}

}  // namespace game
