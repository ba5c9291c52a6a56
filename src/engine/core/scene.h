// engine/core — a loaded scene: its name, build index and root objects in order.
#pragma once

#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
public:
    const std::string& Name() const { return name_; }
    int BuildIndex() const { return buildIndex_; }  // -1 for scenes outside the build list
    const std::vector<SceneObject*>& Roots() const { return roots_; }
    bool IsPersistent() const { return persistent_; }
    // The first root whose name is `name` exactly, or nullptr.
    SceneObject* FindRoot(const std::string& name) const;

private:
    friend class Engine;
    friend class SceneObject;
    friend class SceneManager;
    std::string name_;
    int buildIndex_ = -1;
    bool persistent_ = false;
    std::vector<SceneObject*> roots_;
};

}  // namespace engine
