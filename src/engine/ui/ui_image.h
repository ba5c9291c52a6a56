// engine/ui — an image widget: a plain or sprite-textured rectangle, optionally rounded,
// optionally filled only in part. (UiImage, since engine::Image is the renderer's pixel buffer; in
// scenes and templates its type name is "Image".)
//
// `sprite` is an asset path ("UI/coin.png"); empty draws the colour alone. `cornerRadius` (in
// canvas units) makes rounded panels; half the smaller side makes a circle or a pill. A fill
// shows `fillAmount` (0…1) of the image: horizontally from the left (origin 0) or the right
// (origin 1), vertically from the bottom (0) or the top (1), or radially over 360° starting at
// the top (0), right (1), bottom (2) or left (3), clockwise unless told otherwise — the progress
// bars, timers and rings of the game.
#pragma once

#include <algorithm>
#include <string>

#include "engine/ui/graphic.h"

namespace engine {

class UiImage : public Graphic {
public:
    std::string sprite;
    float cornerRadius = 0.0f;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;

    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float v) { fillAmount = std::clamp(v, 0.0f, 1.0f); }

    void Emit(UiDrawContext& ctx, const glm::vec4& tint) override;
};

}  // namespace engine
