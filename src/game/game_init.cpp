#include "game/game_init.h"

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "game/frame_rate.h"

namespace game {

void GameInit::OnCreate() {
    // Analytics start-up belongs to the analytics client, made by the application before any
    // scene (see app/application.cpp); the controller only pins the frame rate.
    SetTargetFrameRate(60);
}

void GameInit::OnStart() {
    Invoke("DestroyAd", ForceEnterGameCd, [this] { DestroyAd(); });
    StartRoutine(LoadRoutine());
    engine::log::SetDevEnabled(engine::log::kDevBuild);
}

void GameInit::LoadNext() { isNext = true; }

void GameInit::DestroyAd() { isNext = true; }

engine::Routine GameInit::LoadRoutine() {
    load_ = engine::SceneManager::LoadSceneAsync(1);
    if (!load_) co_return;
    load_->allowSceneActivation = false;
    for (;;) {
        if (load_->isDone) co_return;
        if (load_->progress >= 0.9f && isNext) load_->allowSceneActivation = true;
        co_await engine::NextFrame{};
    }
}

}  // namespace game
