/*
 * Rect() adds a missing RectTransform to the object, so HitTest can use it directly.
 */
#include "engine/ui/graphic.h"

#include "engine/core/scene_object.h"

namespace engine {

RectTransform* Graphic::Rect() const { return RectTransform::Of(Owner()); }

bool Graphic::HitTest(glm::vec2 worldPoint) const { return Rect()->ContainsScreenPoint(worldPoint); }

}  // namespace engine
