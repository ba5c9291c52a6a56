// engine/physics — Bullet contacts between two capsules, computed in closed form.
//
// A crowd is hundreds of upright capsules pressed against one another, so capsule pairs are most
// of the contacts Bullet solves. Its default for them is the general convex algorithm (GJK with
// an iterative penetration search); two capsules only need the closest points of their two
// segments. Internal to engine/physics (it includes Bullet).
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

namespace engine::physics_detail {

// Registered for CAPSULE_SHAPE_PROXYTYPE against itself.
struct CapsuleCapsuleCreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
};

}  // namespace engine::physics_detail
