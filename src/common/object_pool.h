// A pool of identical objects copied from one template. Objects are handed out active and taken
// back inactive; idle objects beyond maxCount (+1, the test is "more than") are destroyed.
#pragma once

#include <deque>
#include <string>

#include <glm/glm.hpp>

#include "engine/assets/template.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace game {

class ObjectPool {
public:
    virtual ~ObjectPool() = default;

    std::deque<engine::Ref<engine::SceneObject>> objQueue;  // idle objects, oldest first
    engine::TemplateRef templateObject;
    int maxCount = 10;
    std::string poolName;
    engine::Ref<engine::Transform> parent;

    virtual void Init(const std::string& name, engine::Transform* parentNode);
    virtual void ResetMaxCount(int count);
    // Null when lifetime < 0 or the template cannot be copied.
    virtual engine::SceneObject* Get(const glm::vec3& position, const glm::vec3& rotation,
                                     float lifetime);
    virtual void Remove(engine::SceneObject* go);
    virtual void Destory();

private:
    engine::SceneObject* Copy();
};

class RolePool : public ObjectPool {};

}  // namespace game
