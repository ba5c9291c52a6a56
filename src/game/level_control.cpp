#include "game/level_control.h"

#include "crowd/player_group_control.h"

namespace game {

void LevelControl::OnCreate() {
    player = Owner()->GetComponentInChildren<PlayerGroupControl>(true);
}

void LevelControl::OnStart() {
    finalPlayerCount = 1;
    if (celebrate) celebrate->SetActive(false);
}

void LevelControl::InitMapData(const MapData& map) {
    (void)map;  // gates and enemy crowds take their numbers from here once they exist
}

void LevelControl::GameStart() {
    if (player) player->GameStart();
}

void LevelControl::RecordFightCount() {
    if (isRecordFinalCount || !player) return;
    isRecordFinalCount = true;
    finalPlayerCount = player->GetGroupCount();
}

void LevelControl::UpdatePlayerGroup() {
    if (player) player->UpdateGroupByUI();
}

void LevelControl::UpdateBossValue(bool) {}

void LevelControl::AddRole() {}

}  // namespace game
