/*
 * Hands every caller the same overlay list, built on first use.
 */
#include "engine/render/draw_list_2d.h"

namespace engine {

DrawList2D& OverlayDrawList() {
    static DrawList2D list;
    return list;
}

}  // namespace engine
