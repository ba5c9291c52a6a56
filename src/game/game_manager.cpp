/*
 * Runs a level from reading the save to loading the next scene. The surviving instance loads the
 * saved data, reads the level number, has GameScene build the chosen map and connects the touch
 * reader to the steering handlers. After that the phase in gp decides what a touch does: the first
 * press takes Prepare through Start to Play, lifting the finger goes back to Start, and from
 * GameOver on touches are no longer read. Finishing a level stores its id and the next number in
 * Prefs, where the reloaded scene picks them up.
 */
#include "game/game_manager.h"

#include <limits>

#include "common/audio_manager.h"
#include "crowd/player_group_control.h"
#include "data/g.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/services/game_analytics.h"
#include "game/game_scene.h"
#include "game/level_choice.h"
#include "game/level_control.h"
#include "game/user_input.h"
#include "ui/play_ui.h"

namespace game {

GameManager* GameManager::instance = nullptr;

// Constructor and destructor are defined here because the header only forward-declares UserInput,
// and the unique_ptr needs the complete type to delete it.
GameManager::GameManager() = default;
GameManager::~GameManager() = default;

namespace {
void PlayTap() {
    if (AudioManager::instance) AudioManager::instance->Tap();
}
// Both ends are inclusive, as LevelChoice expects when it passes size - 1 as the upper bound.
LevelChoice::RandomRange EngineRandom() {
    return [](int lo, int hi) { return engine::Random::RangeInclusive(lo, hi); };
}
}  // namespace

void GameManager::OnCreate() {
    shoppingUI = engine::SceneObject::Find("CanvasShopping");
    // The first instance wins. A duplicate returns before loading data or setting a phase, and its
    // later callbacks check instance so that they do nothing.
    if (instance && instance != this) {
        engine::Destroy(Owner());
        return;
    }
    instance = this;
    G::dc.Load();
    SetPhase(GamePhase::Prepare);
}

void GameManager::OnDestroy() {
    // A duplicate being destroyed must not clear the pointer to the surviving controller.
    if (instance == this) instance = nullptr;
}

void GameManager::OnEnable() {
    if (instance != this) return;  // a duplicate on its way out
    curLevel = engine::Prefs::GetInt(G::LEVEL, 1);
    // Only the value in memory is corrected here; the preference keeps its old value until
    // AddLevel writes the next one.
    if (curLevel < 1) {
        engine::log::Error("the saved level {} is not a level; playing level 1", curLevel);
        curLevel = 1;
    }
    // An absent setting counts as on, and any stored value other than 1 as off.
    isHapticsOn = engine::Prefs::GetInt(G::HAPTICS, 1) == 1;
}

void GameManager::OnStart() {
    if (instance != this) return;
    engine::log::SetDevEnabled(engine::log::kDevBuild);
    InitGameData();
    // The play screen's start control is the screen itself: the first press on it (outside the
    // interface, which the touch reader masks from the first frame) starts the level and, as
    // the same touch, sets the crowd running. ControlStart alone keeps to its phase rule.
    userInput = std::make_unique<UserInput>([this](glm::vec2 p) {
                                                if (gp == GamePhase::Prepare) GameStart();
                                                ControlStart(p);
                                            },
                                            [this](glm::vec2 p) { ControlMove(p); },
                                            [this](glm::vec2 p) { ControlStationary(p); },
                                            [this](glm::vec2 p) { ControlEnd(p); });
    m_fMinRaduis = 5.0f;
    m_fMaxRaduis = static_cast<float>(engine::Screen::Width());
    isMaskUI = true;
    RefreshPlayUI();
}

void GameManager::InitGameData() {
    const GameData& gd = G::dc.gd;
    const int n = gd.LevelCount();
    // Past the end of the table the records repeat: level 12 of 10 uses record 2. curLevel itself
    // stays 12 for the interface and for AddLevel.
    curLevelData = gd.GetLevelData(LevelChoice::FoldLevel(curLevel, n));
    // The map is chosen from the unfolded curLevel, so past the table it is drawn at random and
    // need not be the one named in curLevelData.
    const int mapId = GetMapDataID();
    if (GameScene::instance) {
        GameScene::instance->CreateScene(mapId);
        playerGroup = GameScene::instance->GetPlayer();
        // The map is read back from GameScene because CreateScene may have built a substitute for
        // mapId.
        engine::Trace::Write("level", {{"curLevel", curLevel},
                                       {"recordId", curLevelData.id},
                                       {"mapId", GameScene::instance->currentMapData.id},
                                       {"mapName", GameScene::instance->currentMapData.mapName}});
    } else {
        engine::log::Error("the play scene has no GameScene: no level is built");
    }
}

void GameManager::OnUpdate() {
    if (instance != this) return;
    if (gp == GamePhase::Prepare || gp == GamePhase::Start || gp == GamePhase::Play) {
        if (userInput) userInput->UserControl(isMaskUI);
    }
    // Counts out the pause after a vibration. With 0.03 s frames and a duration of 0.1 the flag
    // clears on the fourth frame, at 0.12.
    if (isShake) {
        shakeTimer += engine::Time::Delta();
        if (shakeTimer > shakeDuration) {
            shakeTimer = 0.0f;
            isShake = false;
        }
    }
}

void GameManager::SetPhase(GamePhase p) {
    gp = p;
    engine::Trace::Write("phase", {{"phase", ToString(p)}});
}

// Does not check the phase itself; the press handler set in OnStart calls it only from Prepare.
// The crowd gets its touch later, when ControlStart finds the phase at Start.
void GameManager::GameStart() {
    engine::log::Dev("Game Start GA");
    SetPhase(GamePhase::Start);
    isMaskUI = false;
    if (GameScene::instance && GameScene::instance->currrentLevel) {
        GameScene::instance->GameStart();
    }
    if (playUI) {
        playUI->HideTip();
        playUI->ShowProgress();
        playUI->ShowGuide();
        playUI->HideLevel();
    }
}

void GameManager::GameOver() { SetPhase(GamePhase::GameOver); }

void GameManager::EquipmentShake() {
    // isShake stays set until OnUpdate clears it, so a burst of calls gives one vibration per
    // pause.
    if (isHapticsOn && !isShake) {
        isShake = true;
        engine::Haptics::Vibrate();
    }
}

void GameManager::AddMoney(int amount) {
    G::dc.AddMoney(amount);
    G::dc.Save();
    RefreshPlayUI();
}

void GameManager::UseMoney(int amount) {
    G::dc.UseMoney(amount);
    G::dc.Save();
    RefreshPlayUI();
}

// Writes only the preference and leaves curLevel alone, so calling it twice stores the same
// number. The new level takes effect when OnEnable reads it in the next scene.
void GameManager::AddLevel() {
    // A saved level can be as large as an int goes: the count stops there.
    const int next = curLevel < std::numeric_limits<int>::max() ? curLevel + 1 : curLevel;
    engine::Prefs::SetInt(G::LEVEL, next);
    engine::Prefs::Save();
}

void GameManager::ReloadLevel() { engine::SceneManager::ReloadActiveScene(); }

void GameManager::NextLevel() {
    engine::GameAnalytics().ProgressionEvent(engine::ProgressionStatus::Complete,
                                             "Level_" + std::to_string(curLevelData.id));
    PlayTap();
    // RecordId sets its preference without saving; the Prefs::Save in AddLevel comes after it and
    // so covers both values.
    RecordId(curLevelData.id);
    AddLevel();
    // The kingdom opens here once it exists; until then the next level loads straight away.
    engine::SceneManager::LoadScene("PlayScene");
}

void GameManager::GoToShopScene() {
    PlayTap();
    engine::SceneManager::LoadScene("ShopScene");
}

int GameManager::GetMapDataID() {
    LevelChoice choice(G::dc.gd, curLevel, EngineRandom());
    currentID = choice.GetMapDataID();
    return currentID;
}

// Unlike GetMapDataID, this leaves currentID unchanged.
int GameManager::GetRandomMapDataID() {
    LevelChoice choice(G::dc.gd, curLevel, EngineRandom());
    return choice.GetRandomMapDataID();
}

void GameManager::RecordId(int curID) {
    LevelChoice choice(G::dc.gd, curLevel, EngineRandom());
    choice.RecordId(curID);
}

void GameManager::ControlStart(glm::vec2 pos) {
    // Set before the phase check, so the reference point is fresh even when the press is refused.
    startpos = pos;
    if (gp != GamePhase::Start) return;
    if (playUI) {
        playUI->HideGuide();
        playUI->HideTipTitle();
    }
    isMaskUI = true;
    // This point stays fixed for the whole touch, while startpos moves along with the finger.
    m_vStartPoint = m_vCurrentPonit = pos;
    SetPhase(GamePhase::Play);
    if (playerGroup) playerGroup->TouchStart();
}

void GameManager::ControlMove(glm::vec2 pos) {
    if (gp != GamePhase::Play) return;
    // The crowd gets the step since the last call, the rocker the whole drag. Pressing at x 100
    // and moving to 110, then 130, passes steps of 10 and 20, while RockerMove sees -10 and -30.
    if (playerGroup) playerGroup->TouchMove(pos - startpos);
    startpos = pos;
    m_vCurrentPonit = pos;
    RockerMove();
}

// A resting finger yields a zero step, but TouchMove is still called.
void GameManager::ControlStationary(glm::vec2 pos) { ControlMove(pos); }

void GameManager::ControlEnd(glm::vec2) {
    // Without this check, lifting the finger after GameOver could put the phase back to Start.
    if (gp != GamePhase::Play) return;
    if (playerGroup) playerGroup->TouchEnd();
    m_fRockerValue = 0.0f;
    SetPhase(GamePhase::Start);
    m_vRockerDirection = {0.0f, 0.0f};
}

void GameManager::RockerMove() {
    const glm::vec2 d = m_vCurrentPonit - m_vStartPoint;
    const float len = glm::length(d);
    m_vRockerDirection = len > 0.00001f ? d / len : glm::vec2(0.0f);
    const float dx = m_vStartPoint.x - m_vCurrentPonit.x;
    if (std::abs(dx) <= m_fMinRaduis) {
        m_fRockerValue = 0.0f;
    } else {
        // Positive means the finger is left of the press point. With a width of 1080 the divisor
        // is 1075, so 540 pixels to the left give about 0.5. The dead zone is not subtracted: 6
        // pixels give about 0.006.
        m_fRockerValue = std::clamp(dx / (m_fMaxRaduis - m_fMinRaduis), -1.0f, 1.0f);
    }
}

void GameManager::RefreshPlayUI() {
    if (playUI) playUI->UpdateUI(G::dc.GetMoney(), curLevel);
}

}  // namespace game
