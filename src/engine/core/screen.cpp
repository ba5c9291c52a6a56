/*
 * Keeps size and drawn flag in file-level variables shared by the static accessors.
 */
#include "engine/core/screen.h"

namespace engine {
namespace {
int g_width = 540;
int g_height = 960;
bool g_drawn = true;
}  // namespace

int Screen::Width() { return g_width; }
int Screen::Height() { return g_height; }
void Screen::SetSize(int w, int h) {
    // Each side is checked alone: SetSize(0, 800) keeps the width and sets the height.
    if (w > 0) g_width = w;
    if (h > 0) g_height = h;
}
bool Screen::Drawn() { return g_drawn; }
void Screen::SetDrawn(bool drawn) { g_drawn = drawn; }

}  // namespace engine
