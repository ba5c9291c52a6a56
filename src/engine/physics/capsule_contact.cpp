/*
 * Builds the contact between two capsules from the closest points of their core segments. Bullet's
 * dispatcher calls the create function for a pair, which places an algorithm in the dispatcher's
 * own memory; that algorithm keeps one manifold for its whole life. Each processCollision turns
 * both shapes into world segments, adds nothing when they are too far apart, and otherwise adds
 * one contact point to the manifold.
 */
#include "engine/physics/capsule_contact.h"

#include "engine/physics/physics_internal.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionDispatch/btSphereSphereCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include <new>

namespace engine::physics_detail {

namespace {

// Both shapes must be capsules, as the cast is unchecked. The half height leaves out the caps, so
// with radius 0.5 and full height 2 the ends lie 0.5 from the centre.
void Segment(const btCollisionObjectWrapper* w, btVector3& a, btVector3& b, btScalar& radius) {
    const auto* capsule = static_cast<const btCapsuleShape*>(w->getCollisionShape());
    const btTransform& tr = w->getWorldTransform();
    const btVector3 axis = tr.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight();
    a = tr.getOrigin() - axis;
    b = tr.getOrigin() + axis;
    radius = capsule->getRadius();
}

class CapsuleCapsuleAlgorithm final : public btActivatingCollisionAlgorithm {
  public:
    CapsuleCapsuleAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                            const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b)
        : btActivatingCollisionAlgorithm(ci, a, b),
          manifold_(
              m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject())) {}
    ~CapsuleCapsuleAlgorithm() override { m_dispatcher->releaseManifold(manifold_); }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* out) override {
        // Set first, since adding and refreshing points below both work on this manifold.
        out->setPersistentManifold(manifold_);
        btVector3 a0, b0, a1, b1;
        btScalar r0, r1;
        float s, t;
        Segment(w0, a0, b0, r0);
        Segment(w1, a1, b1, r1);
        const btScalar d2 = SegmentSegmentClosest(ToGlm(a0), ToGlm(b0), ToGlm(a1), ToGlm(b1), s, t);
        const btScalar reach = r0 + r1 + out->m_closestPointDistanceThreshold;
        // Squares are compared so that distant pairs skip the root. The threshold lets a pair
        // slightly apart still yield a contact, with a positive distance.
        if (d2 > reach * reach) {
            out->refreshContactPoints();  // drops the points that have come apart
            return;
        }
        const btVector3 c0 = a0 + (b0 - a0) * s;
        const btVector3 c1 = a1 + (b1 - a1) * t;
        const btScalar len = btSqrt(d2);
        btVector3 normalOnB;
        if (len > SIMD_EPSILON) {
            normalOnB = (c0 - c1) / len;
        } else {
            // The axes cross: the way out that is square to both (or to the one axis, when they
            // lie along each other).
            const btVector3 d0 = b0 - a0, d1 = b1 - a1;
            normalOnB = d0.cross(d1);
            if (normalOnB.length2() > SIMD_EPSILON) {
                normalOnB.normalize();
            } else {
                // Parallel or zero-length segments give no usable cross product. A segment shrunk
                // to a point has no direction, so the other one is used, and +y when both are
                // points.
                const btVector3 axis = !d1.fuzzyZero()   ? d1
                                       : !d0.fuzzyZero() ? d0
                                                         : btVector3(0, 1, 0);
                btVector3 unused;
                btPlaneSpace1(axis.normalized(), normalOnB, unused);
            }
        }
        // Bullet expects the normal to point from the second capsule to the first, and the point
        // to lie on the second's surface. Radii of 0.5 with axes 0.8 apart give 0.8 - 1 = -0.2, an
        // overlap of 0.2.
        out->addContactPoint(normalOnB, c1 + normalOnB * r1, len - (r0 + r1));
        out->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // continuous collision goes through the world's swept tests
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        manifolds.push_back(manifold_);
    }

  private:
    btPersistentManifold* manifold_;
};

// The dispatcher's pool hands out blocks as large as its largest built-in algorithm.
static_assert(sizeof(CapsuleCapsuleAlgorithm) <= sizeof(btSphereSphereCollisionAlgorithm));

}  // namespace

btCollisionAlgorithm* CapsuleCapsuleCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
    const btCollisionObjectWrapper* b) {
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleCapsuleAlgorithm));
    return new (mem) CapsuleCapsuleAlgorithm(ci, a, b);
}

}  // namespace engine::physics_detail
