// The scene builder of the play scene: makes the unit pool, builds the level's template and gives
// access to the running level and the player's crowd.
#pragma once

#include "data/map_data.h"
#include "engine/core/behaviour.h"

namespace game {

class LevelControl;
class PlayerGroupControl;

class GameScene : public engine::Behaviour {
public:
    static GameScene* instance;

    engine::Ref<LevelControl> currrentLevel;
    MapData currentMapData;

    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

    void InitObjPool();
    // Builds "Level/" + the map's name. A map id that is not configured, or a map whose template
    // is missing, is logged; the first map that can be built is used instead so the level plays.
    void CreateScene(int dataID);
    PlayerGroupControl* GetPlayer() const;
    void GameStart();
    void UpdateUpgradeMessgage();
    void UpdataBossBloodValueShow(bool isShow);
    void AddRole();
};

}  // namespace game
