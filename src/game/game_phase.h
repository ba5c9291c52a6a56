// The phases of the play scene.
#pragma once

namespace game {

enum class GamePhase : int { Prepare = 0, Start = 1, Play = 2, GameOver = 3, DoNothing = 4 };

const char* ToString(GamePhase p);

}  // namespace game
