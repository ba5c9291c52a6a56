// engine/ui — walks over canvases shared by layout, drawing and the event system.
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace engine {
class Canvas;
class Graphic;
}  // namespace engine

namespace engine::ui_internal {

// Root canvases that are active and enabled, in draw order (lowest sorting order first).
void ActiveRootCanvases(std::vector<Canvas*>& out, bool screenSpaceOnly);
void LayoutCanvas(Canvas& canvas);
// The top-most raycast target under the world-space point, or null.
Graphic* Raycast(glm::vec2 point);

}  // namespace engine::ui_internal
