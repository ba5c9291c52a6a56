// The running level: hands the map's numbers to the level's gates and enemy crowds, starts the
// boss at the level start, and decides victory or defeat.
//
// TODO: gates, enemy crowds, the boss, the chest and the result timing arrive with their
// subsystems; the level start and the crowd hand-over are here.
#pragma once

#include "data/map_data.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace game {

class PlayerGroupControl;

class LevelControl : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> celebrate;
    engine::Ref<PlayerGroupControl> player;
    bool isSuccess = false;
    int levelRoleCount = 0;
    int finalPlayerCount = 1;
    int finalEnermyCount = 0;
    bool isRecordFinalCount = false;
    bool isShowResult = false;

    void OnCreate() override;
    void OnStart() override;

    void InitMapData(const MapData& map);
    void GameStart();
    void RecordFightCount();
    void UpdatePlayerGroup();
    void UpdateBossValue(bool isShow);
    void AddRole();
};

}  // namespace game
