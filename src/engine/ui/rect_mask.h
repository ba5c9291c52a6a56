// engine/ui — clips the drawing of everything below it to its own rectangle (on screen, the
// rectangle's bounding box), and keeps the pointer from hitting the parts that are clipped away.
#pragma once

#include "engine/core/component.h"

namespace engine {

class RectMask final : public Component {};

}  // namespace engine
