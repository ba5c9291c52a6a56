/*
 * Holds one program-wide frame rate; zero or negative requests give 60.
 */
#include "game/frame_rate.h"

namespace game {
namespace {
int g_fps = 60;
}
void SetTargetFrameRate(int fps) { g_fps = fps > 0 ? fps : 60; }
int TargetFrameRate() { return g_fps; }
}  // namespace game
