/*
 * Moves velocities, forces and sleep requests between game code and whichever simulation carries
 * the body. The state lives in one of two places: in the Bullet body while it is current,
 * otherwise in velocity_, angularVelocity_, force_ and sleeping_. Getters choose the side through
 * InBullet without preparing anything, while setters go through Simulated, which has the world
 * prepare the body first. The collider behind primary_ is never chosen here, only cleared on
 * disable.
 */
#include "engine/physics/rigid_body.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using physics_detail::BodyKind;
using physics_detail::BulletDynamic;
using physics_detail::ColliderProxy;
using physics_detail::ToBt;
using physics_detail::ToGlm;
using physics_detail::World;

namespace {
// The simulated Bullet body behind `rb`, made usable now, or null (none, or one that slides on
// the ground, whose motion the RigidBody itself holds).
btRigidBody* Simulated(ColliderProxy* p) {
    // PrepareBody runs before the BulletDynamic test, so the answer describes the body after
    // preparation.
    if (!p || !p->world) return nullptr;
    p->world->PrepareBody(p);
    return BulletDynamic(p) ? p->btBody.get() : nullptr;
}

// Bullet holds the body's motion now.
bool InBullet(const ColliderProxy* p) {
    // While bulletDirty is set, Bullet's numbers are not taken as current and readers fall back to
    // the stored fields.
    return p && p->btBody && BulletDynamic(p) && !p->bulletDirty;
}

// A collider outside the world never counts as planar, so AddForce keeps no continuous force for
// it.
bool Planar(const ColliderProxy* p) { return p && p->inWorld && p->planar; }

// A NaN or infinite vector handed to the simulation poisons the body and everything it touches:
// it is refused, and said once for the body.
bool Refused(const glm::vec3& v, const RigidBody& rb, const char* what, bool& said) {
    // All four callers share one flag: after a bad velocity has been reported, a bad torque is
    // still refused, but silently.
    if (physics_detail::IsFinite(v)) return false;
    if (!said) {
        said = true;
        log::Warn("{}: {} ({}, {}, {}) is not a number physics can use; ignored",
                  ObjectPath(*rb.Owner()), what, v.x, v.y, v.z);
    }
    return true;
}
}  // namespace

RigidBody::~RigidBody() {
    if (World* w = World::Current()) w->ForgetBody(this);
}

void RigidBody::OnEnable() {
    if (World* w = World::Current()) w->RefreshBodies(this);
}

void RigidBody::OnDisable() {
    World* w = World::Current();
    if (!w) return;
    // The velocities must be copied out before the proxy is marked dirty and primary_ cleared,
    // because InBullet is false after either step and Velocity() then reads these copies.
    if (InBullet(primary_)) {
        velocity_ = ToGlm(primary_->btBody->getLinearVelocity());
        angularVelocity_ = ToGlm(primary_->btBody->getAngularVelocity());
    }
    if (primary_) primary_->bulletDirty = true;
    primary_ = nullptr;
    w->RefreshBodies(this);
}

void RigidBody::OnDestroy() {
    if (World* w = World::Current()) w->ForgetBody(this);
}

glm::vec3 RigidBody::Velocity() const {
    if (InBullet(primary_)) return ToGlm(primary_->btBody->getLinearVelocity());
    return velocity_;
}

void RigidBody::SetVelocity(const glm::vec3& v) {
    if (Refused(v, *this, "a velocity of", saidNonFinite_)) return;
    // A kinematic body has no velocity of its own: nothing is kept for when it turns dynamic.
    velocity_ = isKinematic ? glm::vec3(0.0f) : v;
    // Masking comes before the wake test, so a planar body whose requested velocity is masked to
    // zero is not woken.
    if (Planar(primary_)) velocity_ *= physics_detail::GroundFactor(constraints);
    if (velocity_ != glm::vec3(0.0f)) sleeping_ = false;
    if (btRigidBody* b = Simulated(primary_)) {
        b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
        // Setting zero velocity stops the body without waking it.
        if (v != glm::vec3(0.0f)) b->activate(true);
    }
}

glm::vec3 RigidBody::AngularVelocity() const {
    if (InBullet(primary_)) return ToGlm(primary_->btBody->getAngularVelocity());
    return angularVelocity_;
}

void RigidBody::SetAngularVelocity(const glm::vec3& w) {
    if (Refused(w, *this, "an angular velocity of", saidNonFinite_)) return;
    // A body sliding on the ground cannot turn.
    angularVelocity_ = isKinematic || Planar(primary_) ? glm::vec3(0.0f) : w;
    if (btRigidBody* b = Simulated(primary_)) {
        b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
        if (w != glm::vec3(0.0f)) b->activate(true);
    }
}

void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (isKinematic || Refused(force, *this, "a force of", saidNonFinite_)) return;
    btRigidBody* b = Simulated(primary_);
    if (!b) {
        // No Bullet body: keep what changes velocity at once, and for a body our solver moves,
        // what acts over the next step too.
        const float m = physics_detail::UsableMass(mass);
        const bool planar = Planar(primary_);
        switch (mode) {
            case ForceMode::Force: if (planar) force_ += force; break;
            // force_ holds mass-scaled forces, so an acceleration of 10 on a mass of 2 adds 20,
            // the same as a Force of 20.
            case ForceMode::Acceleration: if (planar) force_ += force * m; break;
            case ForceMode::Impulse: velocity_ += force / m; break;
            case ForceMode::VelocityChange: velocity_ += force; break;
        }
        if (planar) velocity_ *= physics_detail::GroundFactor(constraints);
        sleeping_ = false;
        return;
    }
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(ToBt(force)); break;
        // Dividing by the inverse mass multiplies by the mass: with an inverse mass of 0.5, an
        // acceleration of 10 becomes a force of 20.
        case ForceMode::Acceleration: b->applyCentralForce(ToBt(force) / b->getInvMass()); break;
        case ForceMode::Impulse: b->applyCentralImpulse(ToBt(force)); break;
        case ForceMode::VelocityChange:
            // Bullet's force and impulse calls apply the linear factor themselves;
            // setLinearVelocity does not, so it is applied here to keep frozen axes still.
            b->setLinearVelocity(b->getLinearVelocity() + ToBt(force) * b->getLinearFactor());
            break;
    }
    // Bullet does not integrate sleeping bodies, so the push needs this to take effect. Even a
    // zero force wakes the body.
    b->activate(true);
}

void RigidBody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (isKinematic || Refused(torque, *this, "a torque of", saidNonFinite_)) return;
    btRigidBody* b = Simulated(primary_);
    // Without a Bullet body the torque is dropped in every mode; nothing is stored for later.
    if (!b) return;
    switch (mode) {
        case ForceMode::Force: b->applyTorque(ToBt(torque)); break;
        case ForceMode::Impulse: b->applyTorqueImpulse(ToBt(torque)); break;
        case ForceMode::Acceleration:
            // Applied at once as one step's worth of velocity, which needs no inertia: 10 rad/s²
            // with a 0.02 s step adds 0.2 rad/s.
            b->setAngularVelocity(b->getAngularVelocity() +
                                  ToBt(torque) * Time::FixedStep() * b->getAngularFactor());
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + ToBt(torque) * b->getAngularFactor());
            break;
    }
    b->activate(true);
}

bool RigidBody::IsSleeping() const {
    // Bullet's activation state decides while it carries the body; one that merely wants to
    // deactivate still counts as awake.
    if (primary_ && primary_->btBody && (primary_->inBullet || primary_->flying) &&
        BulletDynamic(primary_))
        return primary_->btBody->getActivationState() == ISLAND_SLEEPING;
    return sleeping_;
}

void RigidBody::Sleep() {
    sleeping_ = true;
    if (Planar(primary_)) velocity_ = glm::vec3(0.0f);
    if (btRigidBody* b = Simulated(primary_)) {
        // Velocities are cleared first so that a later wake-up does not resume the old motion.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->setActivationState(ISLAND_SLEEPING);
    }
}

void RigidBody::WakeUp() {
    sleeping_ = false;
    if (btRigidBody* b = Simulated(primary_)) b->activate(true);
}

}  // namespace engine
