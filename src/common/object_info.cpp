/*
 * Starts the lifetime wait on activation and hands the object back to its pool by name afterwards.
 */
#include "common/object_info.h"

#include "common/object_pool_manager.h"

namespace game {

void ObjectInfo::OnEnable() {
    if (lifetime > 0.0f) StartRoutine(ReturnLater(lifetime));
}

engine::Routine ObjectInfo::ReturnLater(float seconds) {
    co_await engine::WaitSeconds{seconds};
    ObjectPoolManager::instance().RemoveObject(poolName, Owner());
}

}  // namespace game
