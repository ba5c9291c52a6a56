// engine/physics — Bullet contacts between two capsules, computed in closed form.
//
// A crowd is hundreds of upright capsules pressed against one another, so capsule pairs are most
// of the contacts Bullet solves. Its default for them is the general convex algorithm (GJK with
// an iterative penetration search); two capsules only need the closest points of their two
// segments. Internal to engine/physics (it includes Bullet).
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btVector3.h>

namespace engine::physics_detail {

// Closest points of segments p1–q1 and p2–q2, as fractions `s` along the first and `t` along
// the second; returns their squared distance. Parallel segments that overlap meet at the middle
// of the overlap, so that two upright capsules push at mid-height rather than at one end.
float SegmentSegmentClosest(const btVector3& p1, const btVector3& q1, const btVector3& p2,
                            const btVector3& q2, btScalar& s, btScalar& t);

// Registered for CAPSULE_SHAPE_PROXYTYPE against itself.
struct CapsuleCapsuleCreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
};

}  // namespace engine::physics_detail
