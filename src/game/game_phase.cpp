/*
 * Gives each phase its name for the trace; a value outside the enum comes out as a question mark.
 */
#include "game/game_phase.h"

namespace game {

const char* ToString(GamePhase p) {
    switch (p) {
        case GamePhase::Prepare: return "Prepare";
        case GamePhase::Start: return "Start";
        case GamePhase::Play: return "Play";
        case GamePhase::GameOver: return "GameOver";
        case GamePhase::DoNothing: return "DoNothing";
    }
    return "?";
}

}  // namespace game
