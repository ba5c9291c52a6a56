#include "game/game_init.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/services/game_analytics.h"
#include "game/frame_rate.h"

namespace game {

void GameInit::OnCreate() {
    // The application installs the analytics client before any scene; starting it (which reads
    // its remote configuration) is the start-up controller's.
    engine::GameAnalytics().Initialize();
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
    if (!load_) {
        // The loader has said which scene is missing; without it the start-up screen is all
        // there would ever be.
        engine::Engine::Get().Fail();
        co_return;
    }
    load_->allowSceneActivation = false;
    for (;;) {
        if (load_->isDone) co_return;
        if (load_->progress >= 0.9f && isNext) load_->allowSceneActivation = true;
        co_await engine::NextFrame{};
    }
}

}  // namespace game
