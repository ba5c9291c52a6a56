// Registers the game's components with the engine's component registry, so scene files and
// templates can name them.
#include "engine/assets/component_registry.h"
#include "common/audio_manager.h"
#include "crowd/player_group_control.h"
#include "game/game_init.h"
#include "game/game_manager.h"
#include "game/game_scene.h"
#include "game/level_control.h"
#include "ui/play_ui.h"

namespace game {

using engine::ComponentRegistry;

void RegisterGameComponents() {
    ComponentRegistry::Register<GameInit>("GameInit")
        .Field("ForceEnterGameCd", &GameInit::ForceEnterGameCd)
        .Field("isNext", &GameInit::isNext);
    ComponentRegistry::Register<AudioManager>("AudioManager")
        .Field("tap", &AudioManager::tap)
        .Field("pick", &AudioManager::pick)
        .Field("tab", &AudioManager::tab)
        .Field("ticking", &AudioManager::ticking)
        .Field("dead", &AudioManager::dead)
        .Field("equip", &AudioManager::equip)
        .Field("hit", &AudioManager::hit)
        .Field("gold", &AudioManager::gold)
        .Field("vitory", &AudioManager::vitory)
        .Field("upgrade", &AudioManager::upgrade)
        .Field("delayTime", &AudioManager::delayTime);
    ComponentRegistry::Register<GameManager>("GameManager").Field("playUI", &GameManager::playUI);
    ComponentRegistry::Register<GameScene>("GameScene");
    ComponentRegistry::Register<LevelControl>("LevelControl")
        .Field("celebrate", &LevelControl::celebrate);
    ComponentRegistry::Register<PlayerGroupControl>("PlayerGroupControl")
        .Field("UIText", &PlayerGroupControl::UIText)
        .Field("endZ", &PlayerGroupControl::endZ)
        .Field("moveSpeedForward", &PlayerGroupControl::moveSpeedForward)
        .Field("moveSpeedRight", &PlayerGroupControl::moveSpeedRight);
    ComponentRegistry::Register<PlayUI>("PlayUI")
        .Field("coinText", &PlayUI::coinText)
        .Field("levelText", &PlayUI::levelText)
        .Field("progressFill", &PlayUI::progressFill)
        .Field("tip", &PlayUI::tip)
        .Field("tipTitle", &PlayUI::tipTitle)
        .Field("guide", &PlayUI::guide)
        .Field("levelPanel", &PlayUI::levelPanel)
        .Field("progressBar", &PlayUI::progressBar);
}

}  // namespace game
