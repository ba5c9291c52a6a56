// engine/physics — the step of dynamic bodies whose collider is a trigger.
//
// A trigger takes no contact response: nothing pushes it and it pushes nothing, so in Bullet's
// world such a body only falls, drifts and turns by its own forces (a unit dropping through a
// hole in the track, a neutral unit standing by it). Yet a Bullet step that has one to move
// runs its whole pipeline (bounds, broadphase, islands, solver) for the level's solids too,
// and a crowd falling through a drop kept that running at every step. These bodies are kept
// out of Bullet's world instead: their Bullet body still holds the motion, so the rigid body's
// calls read and change it as before, and it is stepped here the way Bullet's step moves a body
// alone in its island, in the same order, with Bullet's own calls.
#include "engine/physics/physics_internal.h"

namespace engine::physics_detail {
namespace {

// Bullet's discrete step (stepSimulation with one substep) for one body that touches nothing, as
// our dynamics world runs it. Returns whether it moved.
bool Fly(btRigidBody& b, float dt, const btContactSolverInfo& info, bool continuous) {
    // Gravity goes in with the step's forces, for awake bodies only.
    if (b.isActive()) b.applyGravity();
    // The unconstrained prediction damps every dynamic body, asleep or not.
    b.applyDamping(dt);
    // Islands: alone in its island, a body that wanted rest falls asleep before the solve.
    if (b.getActivationState() == WANTS_DEACTIVATION) b.setActivationState(ISLAND_SLEEPING);
    const bool awake = b.isActive();
    if (awake) {
        // The solver adds the step's forces to the velocities (gyroscopic terms as its flags
        // ask), and the transform is integrated from them.
        btVector3 turn = b.getTotalTorque() * b.getInvInertiaTensorWorld() * dt;
        const int flags = b.getFlags();
        if (flags & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT) {
            turn -= b.computeGyroscopicForceExplicit(info.m_maxGyroscopicForce) *
                    b.getInvInertiaTensorWorld() * dt;
        }
        if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD) {
            turn += b.computeGyroscopicImpulseImplicit_World(dt);
        }
        if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) {
            turn += b.computeGyroscopicImpulseImplicit_Body(dt);
        }
        b.setLinearVelocity(b.getLinearVelocity() + b.getTotalForce() * b.getInvMass() * dt);
        b.setAngularVelocity(b.getAngularVelocity() + turn);
        // As in our world: straight along the velocity, or through Bullet's integration (the
        // swept test there finds nothing to stop a trigger).
        btTransform next = b.getWorldTransform();
        if (MovesStraight(b, dt, continuous)) {
            next.getOrigin() += b.getLinearVelocity() * dt;
        } else {
            b.predictIntegratedTransform(dt, next);
        }
        b.proceedToTransform(next);
    }
    // Rest: slow for long enough, it wants to sleep; asleep, it has no speed.
    b.updateDeactivation(dt);
    if (b.wantsSleeping()) {
        if (b.getActivationState() == ACTIVE_TAG) b.setActivationState(WANTS_DEACTIVATION);
        if (b.getActivationState() == ISLAND_SLEEPING) {
            b.setAngularVelocity(btVector3(0, 0, 0));
            b.setLinearVelocity(btVector3(0, 0, 0));
        }
    } else if (b.getActivationState() != DISABLE_DEACTIVATION) {
        b.setActivationState(ACTIVE_TAG);
    }
    b.clearForces();
    return awake;
}

}  // namespace

bool World::StepFlying(float dt) {
    const btContactSolverInfo& info = dynamics_->getSolverInfo();
    const bool continuous = dynamics_->getDispatchInfo().m_useContinuous;
    bool moved = false;
    for (ColliderProxy* p : flying_) {
        // Just made a trigger (it may still be in Bullet's world), or changed: its body is
        // rebuilt, keeping its motion.
        if (p->bulletDirty || !p->btBody) {
            RemoveFromBullet(p);
            EnsureBullet(p);
            p->flying = false;
        }
        btRigidBody& b = *p->btBody;
        // New here, or moved by its transform: it is taken where it now is, and wakes.
        if (!p->flying || p->bulletStamp != p->poseStamp) {
            const btTransform pose(ToBt(p->rotation), ToBt(p->position));
            b.setWorldTransform(pose);
            b.setInterpolationWorldTransform(pose);
            b.activate(true);
            p->flying = true;
            p->bulletStamp = p->poseStamp;
        }
        p->flew = Fly(b, dt, info, continuous);
        moved = moved || p->flew;
    }
    return moved;
}

}  // namespace engine::physics_detail
