// engine/ui — a canvas group: alpha, interactability and pointer blocking over a subtree.
//
// Alphas of nested groups multiply. A group with `interactable` false makes every button,
// slider and switch below it non-interactable; with `blocksRaycasts` false nothing below it is
// hit by the pointer (it is as if it were not there for input, though still drawn). An alpha of
// 0 hides the subtree from drawing but, as with a transparent image, still blocks the pointer.
#pragma once

#include <algorithm>

#include "engine/core/component.h"

namespace engine {

class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;

    float Alpha() const { return alpha; }
    void SetAlpha(float a) { alpha = std::clamp(a, 0.0f, 1.0f); }
};

}  // namespace engine
