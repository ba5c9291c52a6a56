// The frame rate the game asks of the window (vsync caps it anyway on most screens).
#pragma once

namespace game {

void SetTargetFrameRate(int fps);
int TargetFrameRate();

}  // namespace game
