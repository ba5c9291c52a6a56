// Registers the game's components with the engine's component registry, so scene files and
// templates can name them.
#include "engine/assets/component_registry.h"
#include "game/game_init.h"

namespace game {

using engine::ComponentRegistry;

void RegisterGameComponents() {
    ComponentRegistry::Register<GameInit>("GameInit")
        .Field("ForceEnterGameCd", &GameInit::ForceEnterGameCd)
        .Field("isNext", &GameInit::isNext);
}

}  // namespace game
