/*
 * Finds or creates the host object and its DelayProcessor component, then leaves the wait to a
 * routine on that component, so calls made in the same scene share one host.
 */
#include "common/delay_processor.h"

#include "common/common_tools.h"
#include "engine/core/scene_object.h"

namespace game {

void DelayProcessor::DelayProcess(float time, std::function<void()> action) {
    engine::SceneObject* host = CommonTools::FindSceneRoot("_DelayProcessor");
    if (!host) host = engine::SceneObject::Create("_DelayProcessor");
    auto* p = host->GetComponent<DelayProcessor>();
    if (!p) p = host->AddComponent<DelayProcessor>();
    p->DelayProcessFunc(time, std::move(action));
}

void DelayProcessor::DelayProcessFunc(float time, std::function<void()> action) {
    StartRoutine(Run(time, std::move(action)));
}

engine::Routine DelayProcessor::Run(float time, std::function<void()> action) {
    co_await engine::WaitSeconds{time};
    // Calling an empty std::function would throw.
    if (action) action();
}

}  // namespace game
