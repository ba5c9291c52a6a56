// The registry of named pools. Made on first use and kept for the whole process; its scene nodes
// and the pooled objects belong to the scene and die with it (a pool then refills with fresh
// copies, see ObjectPool::Get).
#pragma once

#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "common/object_pool.h"

namespace game {

class ObjectPoolManager {
public:
    static ObjectPoolManager& instance();

    std::map<std::string, std::unique_ptr<ObjectPool>> namePoolDict;
    engine::Ref<engine::Transform> rootPoolTrans;

    // The pool of that name (made when missing); null when a pool of another class holds it.
    template <class T>
    T* CreateObjectPool(const std::string& poolName) {
        if (auto it = namePoolDict.find(poolName); it != namePoolDict.end()) {
            return dynamic_cast<T*>(it->second.get());
        }
        auto pool = std::make_unique<T>();
        T* raw = pool.get();
        raw->Init(poolName, MakePoolNode(poolName));
        namePoolDict[poolName] = std::move(pool);
        return raw;
    }
    engine::SceneObject* GetObject(const std::string& poolName, const glm::vec3& position,
                                   const glm::vec3& rotate, float lifetTime);
    void RemoveObject(const std::string& poolName, engine::SceneObject* go);
    void Destroy();

    // The node new copies of a pool go under: its own node, made again (under a new root) when a
    // scene load destroyed it.
    engine::Transform* PoolNode(ObjectPool& pool);

private:
    engine::Transform* MakePoolNode(const std::string& poolName);
    engine::Transform* Root();
};

}  // namespace game
