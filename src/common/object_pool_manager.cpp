/*
 * Routes requests by pool name to the matching ObjectPool and supplies the scene nodes that copies
 * are placed under. Root and PoolNode test their references before use and rebuild a node that is
 * gone, so the pools themselves can outlast a scene.
 */
#include "common/object_pool_manager.h"

namespace game {

ObjectPoolManager& ObjectPoolManager::instance() {
    static ObjectPoolManager manager;
    return manager;
}

engine::Transform* ObjectPoolManager::Root() {
    if (!rootPoolTrans) {
        rootPoolTrans = engine::SceneObject::Create("ObjcetPoolManager")->GetTransform();
    }
    return rootPoolTrans.Get();
}

engine::Transform* ObjectPoolManager::MakePoolNode(const std::string& poolName) {
    return engine::SceneObject::Create(poolName, Root())->GetTransform();
}

engine::Transform* ObjectPoolManager::PoolNode(ObjectPool& pool) {
    if (!pool.parent) pool.parent = MakePoolNode(pool.poolName);
    return pool.parent.Get();
}

engine::SceneObject* ObjectPoolManager::GetObject(const std::string& poolName,
                                                  const glm::vec3& position,
                                                  const glm::vec3& rotate, float lifetTime) {
    auto it = namePoolDict.find(poolName);
    if (it == namePoolDict.end()) return nullptr;
    return it->second->Get(position, rotate, lifetTime);
}

void ObjectPoolManager::RemoveObject(const std::string& poolName, engine::SceneObject* go) {
    auto it = namePoolDict.find(poolName);
    // An unknown name leaves the object as it is, still active.
    if (it == namePoolDict.end()) return;
    it->second->Remove(go);
}

void ObjectPoolManager::Destroy() {
    // The map owns the pools, so pointers obtained from CreateObjectPool are invalid after this.
    namePoolDict.clear();
    if (rootPoolTrans) engine::Destroy(rootPoolTrans->Owner());
    rootPoolTrans = nullptr;
}

}  // namespace game
