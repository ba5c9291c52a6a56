// The start-up controller: initialises analytics, fixes the frame rate and loads the play scene
// in the background, letting it in once it is 90 % loaded and either LoadNext() was called or
// ForceEnterGameCd seconds have passed.
#pragma once

#include <memory>

#include "engine/core/behaviour.h"

namespace engine {
struct AsyncOperation;
}

namespace game {

class GameInit : public engine::Behaviour {
public:
    float ForceEnterGameCd = 5.0f;
    bool isNext = false;

    void OnCreate() override;
    void OnStart() override;

    void LoadNext();
    void DestroyAd();

private:
    engine::Routine LoadRoutine();
    std::shared_ptr<engine::AsyncOperation> load_;
};

}  // namespace game
