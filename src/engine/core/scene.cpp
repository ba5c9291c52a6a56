/*
 * Finds a scene's root objects by name, passing over those marked for destruction.
 */
#include "engine/core/scene.h"

#include "engine/core/scene_object.h"

namespace engine {

SceneObject* Scene::FindRoot(const std::string& name) const {
    for (SceneObject* r : roots_) {
        if (!r->IsDestroying() && r->Name() == name) return r;
    }
    return nullptr;
}

}  // namespace engine
