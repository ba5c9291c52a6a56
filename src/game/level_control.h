// The running level: hands the map's numbers to the level's gates and enemy crowds, starts the
// boss at the level start, and decides victory or defeat.
//
// TODO: enemy crowds, the boss, the chest and the result timing arrive with their subsystems;
// the gates, the level start, the finish marker and a lost crowd are here.
#pragma once

#include <string>
#include <vector>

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

    // Gives every multiplier gate among the level's descendants its value from the map, in
    // descendant order; a count that does not match is logged and what matches is filled (a
    // gate left without a value shows and keeps its own). Gates whose descendant order is not
    // their order along the track are logged too: the crowd would meet the values shuffled.
    void InitMapData(const MapData& map);
    void InitMultipleDoor(const std::vector<int>& multipleDoors);
    void GameStart();
    // The finish marker was reached: the crowd enters the boss phase. TODO(boss): wake the boss
    // and start the charge; until the boss exists the crowd stands at the marker.
    void StartFinallyShow();
    // The crowd and its reserve are empty: the level is lost (once), and 1 s later the result
    // is shown. TODO(result): the boss and enemy crowds dance.
    void JudeJugeVictoryOrDefeat();
    // The level's end: the fight count is recorded and the crowd's per-frame work stops (its
    // routines go on). TODO(result): open the result screen.
    void ShowResult_();
    void RecordFightCount();
    void UpdatePlayerGroup();
    void UpdateBossValue(bool isShow);
    void AddRole();

  private:
    std::string mapName_;  // the map being set up, for naming its template in errors
    int mapId_ = 0;        // and its id (0: not built from a map record)
};

}  // namespace game
