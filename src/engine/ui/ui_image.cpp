/*
 * Turns an image widget into one rectangle command, skipping it when it is fully transparent, has
 * nothing filled or has no visible quad.
 */
#include "engine/ui/ui_image.h"

#include "engine/core/scene_object.h"
#include "engine/ui/ui_draw_context.h"

namespace engine {

void UiImage::Emit(UiDrawContext& ctx, const glm::vec4& tint) {
    const glm::vec4 c = color * tint;
    if (c.w <= 0.0f) return;
    if (fillMethod != FillMethod::None && fillAmount <= 0.0f) return;
    ScreenQuad q;
    if (!ctx.Quad(*GetTransform(), Rect()->LocalRect(), q)) return;
    if (q.size.x <= 0.0f || q.size.y <= 0.0f) return;
    DrawCmd2D& cmd = ctx.AddRect(q, c);
    cmd.sprite = sprite;
    cmd.cornerRadius = cornerRadius * q.scale;
    cmd.fill = fillMethod;
    // Direct writes to the field bypass SetFillAmount, so 1.3 is cut to 1 here.
    cmd.fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
    cmd.fillOrigin = fillOrigin;
    cmd.fillClockwise = fillClockwise;
}

}  // namespace engine
