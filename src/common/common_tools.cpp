/*
 * Looks up a root object by name in the active scene, giving null when no scene is active.
 */
#include "common/common_tools.h"

#include <string>

#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"

namespace game {

engine::SceneObject* CommonTools::FindSceneRoot(std::string_view name) {
    engine::Scene* s = engine::SceneManager::ActiveScene();
    return s ? s->FindRoot(std::string(name)) : nullptr;
}

}  // namespace game
