// The game controller of the play scene: the level's phase, the level number, money spending and
// earning, vibration, steering handlers and the ways out of a level.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "data/level_data.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "game/game_phase.h"

namespace game {

class PlayUI;
class PlayerGroupControl;
class UserInput;

class GameManager : public engine::Behaviour {
public:
    // Set by the first controller created and null again once that one is destroyed, so test it
    // before use.
    static GameManager* instance;

    engine::Ref<PlayUI> playUI;
    GamePhase gp = GamePhase::Prepare;
    std::unique_ptr<UserInput> userInput;
    // A copy of the record for the folded level number; its id is what NextLevel reports and
    // records.
    LevelData curLevelData;
    // The unfolded level number, at least 1 after OnEnable and possibly larger than the level
    // table.
    int curLevel = 1;
    engine::Ref<PlayerGroupControl> playerGroup;
    bool isMaskUI = false;
    // The map id last returned by GetMapDataID; GameScene may have built another one in its place.
    int currentID = 0;
    // True during the pause in which further vibrations are dropped.
    bool isShake = false;
    float shakeTimer = 0.0f;
    float shakeDuration = 0.1f;
    engine::Ref<engine::SceneObject> shoppingUI;
    bool isHapticsOn = true;
    // Replaced by the screen width in OnStart, so the rocker scale follows the display.
    float m_fMaxRaduis = 0.0f;
    float m_fMinRaduis = 5.0f;
    // Between -1 and 1, and 0 inside the dead zone or after the finger lifts.
    float m_fRockerValue = 0.0f;
    glm::vec2 m_vStartPoint{0.0f};
    glm::vec2 m_vCurrentPonit{0.0f};
    glm::vec2 m_vRockerDirection{0.0f};
    // The previous touch position, from which the next step is measured.
    glm::vec2 startpos{0.0f};

    GameManager();
    ~GameManager() override;

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

    void InitGameData();
    void GameStart();
    void GameOver();
    void EquipmentShake();
    void AddMoney(int amount);
    void UseMoney(int amount);
    void AddLevel();
    void ReloadLevel();
    void NextLevel();
    void GoToShopScene();
    const LevelData& CurrentLevelData() const { return curLevelData; }

    // Level choice.
    int GetMapDataID();
    int GetRandomMapDataID();
    void RecordId(int curID);

    // Steering.
    void ControlStart(glm::vec2 pos);
    void ControlMove(glm::vec2 pos);
    void ControlStationary(glm::vec2 pos);
    void ControlEnd(glm::vec2 pos);
    void RockerMove();
    float GetRockerValue() const { return m_fRockerValue; }
    glm::vec2 GetRockerDirection() const { return m_vRockerDirection; }

    void SetPhase(GamePhase p);

private:
    void RefreshPlayUI();
};

}  // namespace game
