/*
 * Hands out idle objects from the front of objQueue and takes them back at its end, copying the
 * template when no usable one is left. Get stamps each object with the pool's name and a lifetime,
 * which ObjectInfo uses to send it back through ObjectPoolManager to Remove.
 */
#include "common/object_pool.h"

#include <algorithm>

#include "common/object_info.h"
#include "common/object_pool_manager.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/scene_manager.h"

namespace game {

using engine::SceneObject;

void ObjectPool::Init(const std::string& name, engine::Transform* parentNode) {
    poolName = name;
    parent = parentNode;
}

void ObjectPool::ResetMaxCount(int count) { maxCount = count; }

SceneObject* ObjectPool::Copy() {
    // The node is asked for at each copy because a scene load may have destroyed the previous one.
    engine::Transform* node = ObjectPoolManager::instance().PoolNode(*this);
    SceneObject* o = engine::Instantiate(templateObject, node);
    if (o) o->SetActive(false);
    return o;
}

SceneObject* ObjectPool::Get(const glm::vec3& position, const glm::vec3& rotation, float lifetime) {
    if (lifetime < 0.0f) {
        engine::log::Dev("-------Error : lifeTime-------");
        return nullptr;
    }
    SceneObject* o = nullptr;
    if (!objQueue.empty()) {
        o = objQueue.front().Get();
        objQueue.pop_front();
    } else {
        o = Copy();
    }
    // An idle object from a scene that has since been unloaded is gone: copy afresh.
    if (!o || o->IsDestroying()) o = Copy();
    if (!o) return nullptr;
    auto* info = o->GetComponent<ObjectInfo>();
    if (!info) info = o->AddComponent<ObjectInfo>();
    info->poolName = poolName;
    info->lifetime = lifetime;
    o->GetTransform()->SetPosition(position);
    o->GetTransform()->SetRotation(engine::QuatFromEuler(rotation));
    // Activation comes last: ObjectInfo::OnEnable reads the lifetime, and the object should appear
    // already in place.
    o->SetActive(true);
    return o;
}

void ObjectPool::Remove(SceneObject* go) {
    if (!go) return;
    const engine::Ref<SceneObject> ref(go);
    // Queuing an object twice would let Get hand it to two callers at once.
    if (std::find(objQueue.begin(), objQueue.end(), ref) != objQueue.end()) {
        engine::log::Dev("----对象已在池中不能销毁-----");
        return;
    }
    if (static_cast<int>(objQueue.size()) > maxCount) {
        // Idle objects of an unloaded scene are gone but still counted: they make no room.
        std::erase_if(objQueue, [](const engine::Ref<SceneObject>& r) {
            return !r || r->IsDestroying();
        });
    }
    // With maxCount 10, an object returned while 10 are idle is still kept as the eleventh; the
    // next one is destroyed.
    if (static_cast<int>(objQueue.size()) > maxCount) {
        engine::Destroy(go);
        return;
    }
    objQueue.push_back(ref);
    go->SetActive(false);
}

void ObjectPool::Destory() { objQueue.clear(); }

}  // namespace game
