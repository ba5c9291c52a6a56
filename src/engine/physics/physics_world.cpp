#include <algorithm>
#include <bit>
#include <cassert>
#include <chrono>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/tree_walk.h"
#include "engine/physics/rigid_body.h"

namespace engine::physics_detail {
namespace {

World* g_world = nullptr;

// Fattening of tree leaves: a leaf is re-inserted only when its shape leaves the fat box, which
// is grown by this margin and by two steps' worth of its last displacement (so a unit running
// at a steady speed is re-inserted every third step or so rather than every step).
constexpr float kLeafMargin = 0.02f;
constexpr float kLeafPrediction = 2.0f;
// Further than this in one step, a body's leaf is put back into its tree, not refitted in place.
constexpr float kRefitReach = 2.0f;
constexpr int kReinsertLookahead = 2;
constexpr btScalar kBroadphaseLeafMargin = 0.005f;  // Bullet's default is 0.05
constexpr int kIncrementalPasses = 4;
constexpr int kRestStepsBeforeRebuild = 10;
// How far around an awake dynamic body kinematic solids are brought into Bullet's world, on top
// of two steps of its motion.
constexpr float kRegionMargin = 1.0f;

class PairFilter final : public btOverlapFilterCallback {
public:
    explicit PairFilter(const World* w) : world_(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        const ColliderProxy* a = world_->ProxyOf(o0);
        const ColliderProxy* b = world_->ProxyOf(o1);
        if (!a || !b) return true;
        return world_->BulletPairWanted(a, b);
    }

private:
    const World* world_;
};

// Bullet integrates every body's pose through a quaternion (rotation to quaternion, product,
// normalisation, back to a matrix) twice a step, even when the body is not turning. A crowd's
// units never turn by themselves (their rotations are frozen and set through their transforms),
// so for a body without angular velocity the pose is moved along its velocity and its basis is
// left exactly as it is. Turning bodies, and bodies fast enough for the swept test, take
// Bullet's own path.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject()) continue;
            body->applyDamping(timeStep);
            btTransform& predicted = body->getInterpolationWorldTransform();
            if (Still(body)) {
                predicted = body->getWorldTransform();
                predicted.getOrigin() += body->getLinearVelocity() * timeStep;
            } else {
                body->predictIntegratedTransform(timeStep, predicted);
            }
        }
    }

    void integrateTransforms(btScalar timeStep) override {
        if (m_applySpeculativeContactRestitution) {
            btDiscreteDynamicsWorld::integrateTransforms(timeStep);
            return;
        }
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (!body->isActive() || body->isStaticOrKinematicObject() ||
                !MovesStraight(*body, timeStep, getDispatchInfo().m_useContinuous)) {
                btRigidBody* one[] = {body};
                integrateTransformsInternal(one, 1, timeStep);
                continue;
            }
            body->setHitFraction(1.f);
            btTransform next = body->getWorldTransform();
            next.getOrigin() += body->getLinearVelocity() * timeStep;
            body->proceedToTransform(next);
        }
    }

private:
    static bool Still(const btRigidBody* body) { return body->getAngularVelocity().isZero(); }
};

bool HasNoExtent(const Collider::ShapeParams& s) {
    switch (s.kind) {
        case 0: return s.size == glm::vec3(0.0f);
        case 1: return s.radius == 0.0f;
        default: return s.radius == 0.0f && s.height == 0.0f;
    }
}

uint64_t PairKey(uint32_t a, uint32_t b) {
    return (static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
}

}  // namespace

ColliderProxy::ColliderProxy(Collider* c)
    : collider(c), owner(c->Owner()), transform(c->GetTransform()) {}

ColliderProxy::~ColliderProxy() = default;

void PackedTree::Build(const btDbvtNode* root) {
    nodes.clear();
    if (!root) return;
    // Depth first, first child right after its parent; the parent learns where its second child
    // went once the first subtree is laid out.
    std::vector<std::pair<const btDbvtNode*, int>> todo{{root, -1}};
    while (!todo.empty()) {
        const auto [n, parent] = todo.back();
        todo.pop_back();
        const int at = static_cast<int>(nodes.size());
        if (parent >= 0) nodes[parent].second = at - parent;
        nodes.push_back({n->volume, 0, n->isleaf() ? static_cast<ColliderProxy*>(n->data) : nullptr});
        if (n->isinternal()) {
            todo.emplace_back(n->childs[1], at);
            todo.emplace_back(n->childs[0], -1);
        }
    }
}

World::World() {
    assert(!g_world && "one physics world at a time");
    g_world = this;
    for (uint32_t& m : layerMask_) m = 0xffffffffu;
    // A moved leaf is re-inserted from a near ancestor instead of the root: units move a little
    // each step, so the right place is nearly always close by, and the cost stays flat as the
    // tree grows.
    for (btDbvt& t : trees_) t.m_lkhd = kReinsertLookahead;
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    dispatcher_->registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE,
                                             &capsuleCapsule_);
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    // Many bodies are moved every step (a crowd teleported by its formation): finding their new
    // pairs once, tree against tree in the step, beats a query per moved body as it is moved.
    broadphase_->m_deferedcollide = true;
    // A crowd's bodies all move further than the broadphase's leaf margin every step, so the
    // margin never spares a re-insertion; it only makes more pairs. (Bullet's one tunable for
    // it is this global; the bounds already carry the contact threshold.)
    gDbvtMargin = kBroadphaseLeafMargin;
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                solver_.get(), config_.get());
    // Static colliders never move by themselves: recomputing their bounds every step is the
    // largest fixed cost of a big static level.
    dynamics_->setForceUpdateAllAabbs(false);
    dynamics_->setGravity(ToBt(gravity_));
    filter_ = std::make_unique<PairFilter>(this);
    dynamics_->getPairCache()->setOverlapFilterCallback(filter_.get());
}

World::~World() {
    for (ColliderProxy* p : active_) {
        RemoveFromTree(p);
        RemoveFromBullet(p);
        p->inWorld = false;
        p->inSweep = false;
        p->world = nullptr;
        p->slot = -1;
        p->activeIndex = -1;
        if (p->body && p->body->primary_ == p) p->body->primary_ = nullptr;
    }
    active_.clear();
    slots_.clear();
    dynamics_.reset();
    g_world = nullptr;
}

World* World::Current() { return g_world; }

// ---- membership -----------------------------------------------------------------------------

void World::Add(Collider* c) {
    if (!c->proxy_) c->proxy_ = std::make_unique<ColliderProxy>(c);
    ColliderProxy* p = c->proxy_.get();
    if (p->inWorld) return;
    p->world = this;
    p->inWorld = true;
    p->serial = nextSerial_++;
    if (!freeSlots_.empty()) {
        p->slot = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[p->slot] = p;
    } else {
        p->slot = static_cast<int>(slots_.size());
        slots_.push_back(p);
    }
    p->activeIndex = static_cast<int>(active_.size());
    active_.push_back(p);

    p->params = c->Shape();
    if (!p->warnedEmpty && HasNoExtent(p->params)) {
        // Usually a template typo (a size left at 0): the collider silently never fires.
        p->warnedEmpty = true;
        log::Warn("{}: the collider has no size and touches nothing", ObjectPath(*p->owner));
    }
    p->character = p->params.character;
    p->centre = c->center;
    p->trigger = c->isTrigger;
    p->layer = p->owner->Layer();
    p->parentSeen = p->transform->Parent();
    ResolveBody(p);
    p->version = 0;
    p->bulletDirty = true;
    UpdatePose(p);
}

void World::Remove(Collider* c) {
    ColliderProxy* p = c->proxy_.get();
    if (!p || !p->inWorld) return;
    RemoveFromTree(p);
    LeaveSweep(p);
    if (p->primary && p->body && p->btBody && BulletDynamic(p) && !p->bulletDirty) {
        p->body->velocity_ = ToGlm(p->btBody->getLinearVelocity());
        p->body->angularVelocity_ = ToGlm(p->btBody->getAngularVelocity());
    }
    RemoveFromBullet(p);
    p->flying = false;
    slots_[p->slot] = nullptr;
    freeSlots_.push_back(p->slot);
    ColliderProxy* last = active_.back();
    active_[p->activeIndex] = last;
    last->activeIndex = p->activeIndex;
    active_.pop_back();
    p->inWorld = false;
    p->world = nullptr;
    p->slot = -1;
    p->activeIndex = -1;
    RigidBody* rb = p->body;
    const bool wasPrimary = p->primary;
    if (rb && rb->primary_ == p) rb->primary_ = nullptr;
    p->primary = false;
    p->body = nullptr;
    p->bodyOwner = nullptr;
    // Another collider on the body's object takes over its simulation.
    if (wasPrimary && rb && !rb->IsDestroying()) {
        std::vector<Collider*> others;
        rb->Owner()->GetComponents<Collider>(others);
        for (Collider* o : others) {
            if (o->proxy_ && o->proxy_->inWorld) {
                ResolveBody(o->proxy_.get());
                if (rb->primary_) break;
            }
        }
    }
}

void World::Forget(Collider* c) { Remove(c); }

void World::ResolveBody(ColliderProxy* p) {
    RigidBody* rb = nullptr;
    bool own = false;
    for (Transform* t = p->transform; t; t = t->Parent()) {
        auto* r = t->Owner()->GetComponent<RigidBody>();
        if (r && r->IsActiveAndEnabled() && !r->IsDestroying()) {
            rb = r;
            own = t == p->transform;
            break;
        }
    }
    if (p->body && p->body != rb && p->body->primary_ == p) p->body->primary_ = nullptr;
    const BodyKind oldKind = p->kind;
    const bool hadBody = p->HasBody();
    const bool wasPrimary = p->primary;
    p->body = rb;
    p->bodyOwner = rb ? rb->Owner() : nullptr;
    p->primary = false;
    if (rb && own && !p->character && (!rb->primary_ || rb->primary_ == p)) {
        rb->primary_ = p;
        p->primary = true;
    }
    if (p->primary && !rb->isKinematic) {
        p->kind = BodyKind::Dynamic;
    } else if (p->HasBody()) {
        p->kind = BodyKind::Kinematic;
    } else {
        p->kind = BodyKind::Static;
    }
    if (p->kind != oldKind || wasPrimary != p->primary) p->bulletDirty = true;
    if (hadBody != p->HasBody() && p->leaf) {
        RemoveFromTree(p);
        p->version = 0;
        UpdatePose(p);
    }
}

void World::RefreshBodies(RigidBody* rb) {
    std::vector<Collider*> colliders;
    rb->Owner()->GetComponentsInChildren<Collider>(colliders, false);
    for (Collider* c : colliders) {
        if (c->proxy_ && c->proxy_->inWorld) ResolveBody(c->proxy_.get());
    }
}

void World::ForgetBody(RigidBody* rb) {
    rb->primary_ = nullptr;
    for (ColliderProxy* p : active_) {
        if (p->body == rb) {
            p->body = nullptr;
            p->bodyOwner = nullptr;
            p->primary = false;
            ResolveBody(p);
        }
    }
}

// ---- poses and trees ------------------------------------------------------------------------

void World::Poll(ColliderProxy* p) {
    Collider* c = p->collider;
    if (c->IsDestroying() || p->owner->IsDestroying()) {
        // Gone for contacts at once; the life-cycle calls at the frame's end only tidy up.
        Remove(c);
        outWhileDying_.emplace_back(c);
        return;
    }
    const Collider::ShapeParams sp = c->Shape();
    if (!(sp == p->params) || c->center != p->centre) {
        p->params = sp;
        p->centre = c->center;
        p->version = 0;
        p->bulletDirty = true;
    }
    if (c->isTrigger != p->trigger || p->owner->Layer() != p->layer) {
        p->trigger = c->isTrigger;
        p->layer = p->owner->Layer();
        p->bulletDirty = true;
        p->version = 0;
    }
    if (p->transform->Parent() != p->parentSeen) {
        p->parentSeen = p->transform->Parent();
        ResolveBody(p);
    }
    if (p->primary && p->body) ApplyBodySettings(p);
    if (const bool planar = WantsPlanar(p); planar != p->planar) SetPlanar(p, planar);
    if (p->leaf && BucketOf(p) != p->bucket) {
        RemoveFromTree(p);
        p->version = 0;
    }
    if (UpdatePose(p)) ++stats_.movedColliders;
}

bool World::UpdatePose(ColliderProxy* p) {
    const uint64_t v = p->transform->WorldVersion();
    if (v == p->version && p->leaf) return false;
    p->version = v;
    const glm::vec3 pos = p->transform->Position();
    const glm::quat rot = p->transform->Rotation();
    const glm::vec3 scale = glm::abs(p->transform->LossyScale());
    if (scale != p->scale) {
        p->scale = scale;
        p->bulletDirty = true;
    }
    const glm::vec3 centre = pos + rot * (p->centre * scale);
    const glm::vec3 displacement = p->leaf ? centre - p->position : glm::vec3(0.0f);
    p->position = centre;
    p->rotation = rot;
    ++p->poseStamp;

    WorldShape& s = p->shape;
    const glm::mat3 axes = glm::mat3_cast(rot);
    const Collider::ShapeParams& sp = p->params;
    switch (sp.kind) {
        case 0:
            s.kind = ShapeKind::Box;
            s.c = centre;
            s.axes = axes;
            s.half = 0.5f * glm::abs(sp.size) * scale;
            break;
        case 1:
            s.kind = ShapeKind::Sphere;
            s.c = centre;
            s.r = std::abs(sp.radius) * std::max(scale.x, std::max(scale.y, scale.z));
            break;
        default: {
            const int d = std::clamp(sp.direction, 0, 2);
            const float across = std::max(scale[(d + 1) % 3], scale[(d + 2) % 3]);
            s.kind = ShapeKind::Capsule;
            s.r = std::abs(sp.radius) * across;
            const float h = std::max(std::abs(sp.height) * scale[d], 2.0f * s.r);
            p->segmentHalf = 0.5f * h - s.r;
            p->axis = d;
            s.c = centre;
            s.a = centre - axes[d] * p->segmentHalf;
            s.b = centre + axes[d] * p->segmentHalf;
            break;
        }
    }
    s.ComputeBounds();
    if (!IsFinite(s.min) || !IsFinite(s.max)) {
        // A NaN or infinite pose (set by a script by mistake) would poison the trees, hiding
        // every collider near it and corrupting their upkeep: the collider is left out, its
        // contacts end, until its pose is sound again.
        if (!p->badPose) {
            p->badPose = true;
            log::Warn("{}: the position, rotation or scale is not a number physics can use; the "
                      "collider is left out until it is",
                      ObjectPath(*p->owner));
        }
        RemoveFromTree(p);
        return true;
    }
    if (p->badPose) p->badPose = false;
    PlaceInTree(p, displacement);
    return true;
}

void World::PlaceInTree(ColliderProxy* p, const glm::vec3& displacement) {
    btDbvtVolume vol = btDbvtVolume::FromMM(ToBt(p->shape.min), ToBt(p->shape.max));
    if (!p->leaf) {
        const int b = BucketOf(p);
        p->leaf = trees_[b].insert(vol, p);
        p->bucket = b;
        TreeChanged(b);
        if (bucketCount_[b]++ == 0) {
            bucketPairsDirty_ = true;
            liveBuckets_.insert(std::lower_bound(liveBuckets_.begin(), liveBuckets_.end(), b), b);
        }
        return;
    }
    if (p->leaf->volume.Contain(vol)) return;
    // Bodies moved a step's worth (a crowd's units, which move together): the tree's shape still
    // fits them after the move, so the leaf only takes its new box and the tree is refitted once
    // before it is next read, instead of every unit being taken out and put back in. One moved
    // far (a unit taken from the pool) is put back where it now belongs.
    const bool near = glm::dot(displacement, displacement) < kRefitReach * kRefitReach;
    if ((p->planar || p->kind == BodyKind::Kinematic) && near) {
        vol.Expand(btVector3(kLeafMargin, kLeafMargin, kLeafMargin));
        vol.SignedExpand(ToBt(displacement * kLeafPrediction));
        p->leaf->volume = vol;
        bucketRefit_[p->bucket] = true;
        TreeChanged(p->bucket);
        return;
    }
    if (trees_[p->bucket].update(p->leaf, vol, ToBt(displacement * kLeafPrediction),
                                 kLeafMargin)) {
        TreeChanged(p->bucket);
    }
}

namespace {
const btDbvtVolume& Refit(btDbvtNode* n) {
    if (n->isinternal()) Merge(Refit(n->childs[0]), Refit(n->childs[1]), n->volume);
    return n->volume;
}
}  // namespace

void World::RefitTrees() {
    for (const int b : liveBuckets_) {
        if (!bucketRefit_[b]) continue;
        Refit(trees_[b].m_root);
        bucketRefit_[b] = false;
    }
}

void World::TreeChanged(int bucket) {
    bucketChanged_[bucket] = true;
    packed_[bucket].nodes.clear();  // its leaves may be gone
}

void World::RemoveFromTree(ColliderProxy* p) {
    if (!p->leaf) return;
    trees_[p->bucket].remove(p->leaf);
    TreeChanged(p->bucket);
    p->leaf = nullptr;
    if (--bucketCount_[p->bucket] == 0) {
        bucketPairsDirty_ = true;
        liveBuckets_.erase(std::find(liveBuckets_.begin(), liveBuckets_.end(), p->bucket));
    }
    p->bucket = -1;
}

void World::SyncOne(ColliderProxy* p) {
    if (p->inWorld) Poll(p);
}

void World::SyncPoses() {
    if (!outWhileDying_.empty()) {
        // Destroyed since (the Ref is then null), still dying (kept), or saved: back in the
        // world if it is still enabled.
        size_t kept = 0;
        for (const Ref<Collider>& ref : outWhileDying_) {
            Collider* c = ref.Get();
            if (!c) continue;
            if (c->IsDestroying() || c->Owner()->IsDestroying()) {
                outWhileDying_[kept++] = ref;
            } else if (c->IsActiveAndEnabled()) {
                Add(c);
            }
        }
        outWhileDying_.resize(kept);
    }
    destroyMarksAtSync_ = Engine::DestroyMarks();
    dynamicCount_ = 0;
    planar_.clear();
    flying_.clear();
    bulletDynamic_.clear();
    freeOrder_.clear();
    bodied_.clear();
    stats_.movedColliders = 0;
    // Backwards: Poll may remove the proxy, which moves the last one into its place. The loop
    // is bound by memory (collider, object and transform of every proxy), so the next ones are
    // fetched ahead.
    for (size_t i = active_.size(); i-- > 0;) {
        if (i >= 8) __builtin_prefetch(active_[i - 8]);
        if (i >= 4) {
            const ColliderProxy* q = active_[i - 4];
            __builtin_prefetch(q->collider);
            __builtin_prefetch(q->transform);
            __builtin_prefetch(q->owner);
        }
        ColliderProxy* p = active_[i];
        Poll(p);
        if (!p->inWorld) continue;
        if (p->body) bodied_.push_back(p);
        if (p->kind != BodyKind::Dynamic) continue;
        if (p->planar) {
            if (!p->badPose) planar_.push_back(p);  // a bad pose sits out, as from the trees
        } else if (FlyingTrigger(p)) {
            if (p->badPose) continue;
            flying_.push_back(p);
            freeOrder_.push_back(p);
        } else {
            ++dynamicCount_;
            bulletDynamic_.push_back(p);
            freeOrder_.push_back(p);
        }
    }
}

// ---- rigid bodies ---------------------------------------------------------------------------

bool World::SameBody(const ColliderProxy* a, const ColliderProxy* b) const {
    return a->body && a->body == b->body;
}

bool World::BulletPairWanted(const ColliderProxy* a, const ColliderProxy* b) const {
    if (a->owner == b->owner || SameBody(a, b)) return false;
    if (a->trigger || b->trigger) return false;
    if (!LayersCollide(a->layer, b->layer)) return false;
    return BulletDynamic(a) || BulletDynamic(b);
}

void World::ApplyGravity(ColliderProxy* p) {
    btRigidBody* body = p->btBody.get();
    if (!body || !BulletDynamic(p)) return;
    const bool use = p->body->useGravity;
    body->setFlags(use ? body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                       : body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(use ? ToBt(gravity_) : btVector3(0, 0, 0));
    p->appliedGravity = use;
    p->appliedGravityVector = gravity_;
}

void World::ApplyBodySettings(ColliderProxy* p) {
    RigidBody* rb = p->body;
    const BodyKind want = rb->isKinematic ? BodyKind::Kinematic : BodyKind::Dynamic;
    if (want != p->kind) {
        // A kinematic body has no forces of its own: one added just before is dropped.
        if (want == BodyKind::Kinematic) rb->force_ = glm::vec3(0.0f);
        p->kind = want;
        p->bulletDirty = true;
        return;
    }
    // Kinematic and planar bodies first: their Bullet body, if any, is not read at all.
    if (!BulletDynamic(p)) return;
    btRigidBody* body = p->btBody.get();
    if (!body || p->bulletDirty) return;
    // Nothing is applied yet to a body just built: no field value can pass for "already applied".
    const bool fresh = !p->settingsApplied;
    const bool sameMass = !fresh && (rb->mass == p->appliedMass ||
                                     (std::isnan(rb->mass) && std::isnan(p->appliedMass)));
    if (!sameMass) {
        // A mass that is not a number (NaN, infinite) would poison the solver: 1 stands in.
        const float m = UsableMass(rb->mass);
        if (!std::isfinite(rb->mass)) {
            log::Warn("{}: the mass {} is not a number physics can use; 1 is used",
                      ObjectPath(*p->owner), rb->mass);
        }
        btVector3 inertia(0, 0, 0);
        body->getCollisionShape()->calculateLocalInertia(m, inertia);
        body->setMassProps(m, inertia);
        body->updateInertiaTensor();
        p->appliedMass = rb->mass;
    }
    if (fresh || rb->drag != p->appliedDrag || rb->angularDrag != p->appliedAngularDrag) {
        // Per-second drag as a fraction of velocity lost per second.
        body->setDamping(1.0f - std::exp(-std::max(rb->drag, 0.0f)),
                         1.0f - std::exp(-std::max(rb->angularDrag, 0.0f)));
        p->appliedDrag = rb->drag;
        p->appliedAngularDrag = rb->angularDrag;
    }
    p->settingsApplied = true;
    if (rb->constraints != p->appliedConstraints) {
        using namespace RigidBodyConstraints;
        const uint32_t c = rb->constraints;
        const btVector3 lin(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1,
                            c & FreezePositionZ ? 0 : 1);
        const btVector3 ang(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1,
                            c & FreezeRotationZ ? 0 : 1);
        body->setLinearFactor(lin);
        body->setAngularFactor(ang);
        // A body that cannot turn has no gyroscopic torque to solve for (every unit of a crowd).
        body->setFlags(ang.isZero() ? body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY
                                    : body->getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        // Factors scale what pushes the body; velocity it already has must go too.
        body->setLinearVelocity(body->getLinearVelocity() * lin);
        body->setAngularVelocity(body->getAngularVelocity() * ang);
        p->appliedConstraints = c;
    }
    if (rb->useGravity != p->appliedGravity || gravity_ != p->appliedGravityVector) {
        ApplyGravity(p);
        body->activate(true);
    }
}

void World::EnsureBullet(ColliderProxy* p) {
    assert(!p->inBullet);
    const WorldShape& s = p->shape;
    std::unique_ptr<btCollisionShape> shape;
    switch (s.kind) {
        case ShapeKind::Box: shape = std::make_unique<btBoxShape>(ToBt(s.half)); break;
        case ShapeKind::Sphere: shape = std::make_unique<btSphereShape>(s.r); break;
        case ShapeKind::Capsule:
            if (p->axis == 0) {
                shape = std::make_unique<btCapsuleShapeX>(s.r, 2.0f * p->segmentHalf);
            } else if (p->axis == 2) {
                shape = std::make_unique<btCapsuleShapeZ>(s.r, 2.0f * p->segmentHalf);
            } else {
                shape = std::make_unique<btCapsuleShape>(s.r, 2.0f * p->segmentHalf);
            }
            break;
    }
    const bool fresh = !p->btBody;
    if (fresh) {
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, shape.get());
        p->btBody = std::make_unique<btRigidBody>(info);
        p->btBody->setUserPointer(p);
    } else {
        p->btBody->setCollisionShape(shape.get());
    }
    p->btShape = std::move(shape);
    btRigidBody* body = p->btBody.get();
    int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                              btCollisionObject::CF_KINEMATIC_OBJECT |
                                              btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (p->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    p->settingsApplied = false;
    p->appliedConstraints = 0xffffffffu;
    p->bulletDirty = false;
    switch (BulletKind(p)) {
        case BodyKind::Static:
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            body->setMassProps(0.0f, btVector3(0, 0, 0));
            break;
        case BodyKind::Kinematic:
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            body->setMassProps(0.0f, btVector3(0, 0, 0));
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
            break;
        case BodyKind::Dynamic: {
            body->setCollisionFlags(flags);
            ApplyBodySettings(p);  // mass, damping, freezes
            ApplyGravity(p);
            const float r = std::max(0.01f, std::min({s.r > 0 ? s.r : 1e9f, s.half.x > 0 ? s.half.x : 1e9f,
                                                      s.half.y > 0 ? s.half.y : 1e9f,
                                                      s.half.z > 0 ? s.half.z : 1e9f}));
            // Fast small bodies (a flung weapon) would pass through thin floors in one step.
            body->setCcdMotionThreshold(r);
            body->setCcdSweptSphereRadius(0.5f * r);
            // A rebuilt body keeps its motion; a new one, or one our solver moved until now,
            // starts with what the RigidBody holds.
            if (fresh || p->takeVelocity) {
                body->setLinearVelocity(ToBt(p->body->velocity_) * body->getLinearFactor());
                body->setAngularVelocity(ToBt(p->body->angularVelocity_) * body->getAngularFactor());
                p->takeVelocity = false;
            }
            // A force added while our solver had it acts at Bullet's next step.
            if (p->body->force_ != glm::vec3(0.0f)) {
                body->applyCentralForce(ToBt(p->body->force_));
                p->body->force_ = glm::vec3(0.0f);
            }
            break;
        }
    }
    body->setCollisionFlags(flags);
    body->updateInertiaTensor();
}

const btCollisionShape* World::QueryShape(ColliderProxy* p) {
    // Static triggers never need a Bullet body otherwise; the shape is built once. A changed
    // collider is rebuilt now: Bullet's world, which would rebuild it, may not step for a while.
    if (!p->btShape || p->bulletDirty) {
        RemoveFromBullet(p);
        EnsureBullet(p);
    }
    return p->btShape.get();
}

void World::PrepareBody(ColliderProxy* p) {
    if (!p->inWorld) return;
    if (p->primary && p->body) ApplyBodySettings(p);
    if (!BulletDynamic(p)) return;
    if (!p->btBody || p->bulletDirty) {
        RemoveFromBullet(p);
        EnsureBullet(p);
    }
}

void World::RemoveFromBullet(ColliderProxy* p) {
    if (!p->inBullet) return;
    // A body asleep on this one would stay in the air: what touched it wakes. What Bullet had is
    // what counts (the collider may have just been made a trigger), whatever kind of body.
    const btCollisionObject* o = p->btBody.get();
    if (!(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) WakeAround(o);
    dynamics_->removeRigidBody(p->btBody.get());
    p->inBullet = false;
}

void World::WakeAround(const btCollisionObject* solid) {
    const btBroadphaseProxy* h = solid->getBroadphaseHandle();
    if (!h) return;
    struct Waker final : btBroadphaseAabbCallback {
        const btCollisionObject* solid = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            btRigidBody* b = btRigidBody::upcast(o);
            if (b && o != solid && !b->isStaticOrKinematicObject()) b->activate(true);
            return true;
        }
    } waker;
    waker.solid = solid;
    const btVector3 margin(0.05f, 0.05f, 0.05f);
    dynamics_->getBroadphase()->aabbTest(h->m_aabbMin - margin, h->m_aabbMax + margin, waker);
}

void World::SyncBullet(bool stepping, float dt, const Region* extra) {
    // Where moving things may reach this step.
    regions_.clear();
    sleepers_.clear();
    if (extra) regions_.push_back(*extra);
    // Within a step the free bodies are listed; a query between steps looks at them all.
    for (const ColliderProxy* p : stepping ? bulletDynamic_ : active_) {
        // A trigger body (a neutral unit standing in the level, a unit dropping through a hole)
        // meets nothing and is stepped outside Bullet: what is near it need not be there.
        if (!BulletDynamic(p) || FlyingTrigger(p) || p->badPose) continue;
        glm::vec3 reach(kRegionMargin);
        if (p->btBody && p->inBullet) {
            // Resting bodies (asleep, or about to fall asleep) are woken by a solid moving away
            // from under them (below); Bullet would leave them resting on air.
            const int state = p->btBody->getActivationState();
            if (state == ISLAND_SLEEPING || state == WANTS_DEACTIVATION) {
                sleepers_.push_back(
                    {p->shape.min - reach, p->shape.max + reach, layerMask_[p->layer]});
            }
            if (!p->btBody->isActive()) continue;  // asleep: touches only what wakes it
            reach += glm::abs(ToGlm(p->btBody->getLinearVelocity())) * (2.0f * dt);
        }
        regions_.push_back({p->shape.min - reach, p->shape.max + reach, layerMask_[p->layer]});
    }
    // A collider is near a moving body only where that body can meet its layer: the units
    // around a flying piece that passes through them need not be in Bullet's world for it.
    const auto overlaps = [](const Region& r, int layer, const glm::vec3& mn, const glm::vec3& mx) {
        return ((r.layers >> layer) & 1u) && mn.x <= r.max.x && r.min.x <= mx.x &&
               mn.y <= r.max.y && r.min.y <= mx.y && mn.z <= r.max.z && r.min.z <= mx.z;
    };
    // Every collider of the level is asked whether it is near a moving body: the bounds of all
    // the regions together turn most of them away with one test.
    const auto enclose = [](const std::vector<Region>& regions) {
        Region all{glm::vec3(INFINITY), glm::vec3(-INFINITY), 0u};
        for (const Region& r : regions) {
            all.min = glm::min(all.min, r.min);
            all.max = glm::max(all.max, r.max);
            all.layers |= r.layers;
        }
        return all;
    };
    const Region allRegions = enclose(regions_), allSleepers = enclose(sleepers_);
    const auto nearAny = [&](const std::vector<Region>& regions, const Region& all, int layer,
                             const glm::vec3& mn, const glm::vec3& mx) {
        if (!overlaps(all, layer, mn, mx)) return false;
        for (const Region& r : regions) {
            if (overlaps(r, layer, mn, mx)) return true;
        }
        return false;
    };
    const auto near = [&](int layer, const glm::vec3& mn, const glm::vec3& mx) {
        return nearAny(regions_, allRegions, layer, mn, mx);
    };
    // A solid that starts to move (or is moved at once) wakes what rests on it: Bullet would
    // leave a resting body on air. One that goes on moving wakes what it touches by itself.
    // A free body moved by its transform leaves at once too: its own motion is Bullet's and
    // comes back from the step, so what is pushed here is always a jump.
    const auto wakeWhatRestsOn = [&](ColliderProxy* p) {
        if (p->trigger) return;
        if (BulletDynamic(p)) {
            WakeAround(p->btBody.get());
            return;
        }
        if (stepCount_ > p->bulletMoveStep + 1) WakeAround(p->btBody.get());
        p->bulletMoveStep = stepCount_;
    };
    for (ColliderProxy* p : active_) {
        // Static triggers need nothing there, and flying ones are stepped apart.
        const bool want = !p->trigger && !p->badPose;
        if (p->inBullet && (p->bulletDirty || !want)) RemoveFromBullet(p);
        if (!want) continue;
        if (BulletKind(p) == BodyKind::Kinematic && !near(p->layer, p->shape.min, p->shape.max)) {
            const bool moved = p->bulletStamp != p->poseStamp || !p->inBullet;
            const auto nearSleeper = [&](const glm::vec3& mn, const glm::vec3& mx) {
                return moved && !sleepers_.empty() &&
                       nearAny(sleepers_, allSleepers, p->layer, mn, mx);
            };
            // Moved up to a sleeper, it goes in: the step wakes what it runs into.
            if (!nearSleeper(p->shape.min, p->shape.max)) {
                // Where Bullet still has it matters too: it must not linger there as a ghost.
                if (!p->inBullet) continue;
                const btBroadphaseProxy* h = p->btBody->getBroadphaseHandle();
                if (!near(p->layer, ToGlm(h->m_aabbMin), ToGlm(h->m_aabbMax))) {
                    if (!nearSleeper(ToGlm(h->m_aabbMin), ToGlm(h->m_aabbMax))) continue;
                    // It moved from under a sleeper: wake it, and follow the move now.
                    WakeAround(p->btBody.get());
                }
            }
        }
        const btTransform pose(ToBt(p->rotation), ToBt(p->position));
        if (!p->inBullet) {
            if (p->bulletDirty || !p->btBody) EnsureBullet(p);
            btRigidBody* body = p->btBody.get();
            body->setWorldTransform(pose);
            body->setInterpolationWorldTransform(pose);
            dynamics_->addRigidBody(body);
            p->flying = false;  // Bullet holds its pose from now on
            bulletTouched_ = true;
            if (BulletDynamic(p)) {
                ApplyGravity(p);  // addRigidBody sets the world's gravity on every body
                body->activate(true);
            }
            p->inBullet = true;
            p->bulletStamp = p->poseStamp;
            p->bulletStep = stepCount_;
            continue;
        }
        if (p->bulletStamp == p->poseStamp) {
            p->bulletStep = stepCount_;
            continue;
        }
        btRigidBody* body = p->btBody.get();
        wakeWhatRestsOn(p);
        bulletTouched_ = true;
        body->setWorldTransform(pose);
        // A kinematic body keeps its last stepped pose as the interpolation pose: Bullet derives
        // its velocity from the two, so dynamic bodies it hits are pushed along. One that was
        // left out for a while starts from rest instead of from a leap.
        const bool followed = stepping && p->bulletStep + 1 == stepCount_;
        if (BulletDynamic(p) || !followed) body->setInterpolationWorldTransform(pose);
        p->bulletStep = stepCount_;
        if (p->kind != BodyKind::Static) body->activate(true);
        // A step about to run recomputes the bounds of every active body itself.
        if (!stepping || p->kind == BodyKind::Static) dynamics_->updateSingleAabb(body);
        p->bulletStamp = p->poseStamp;
    }
}

bool World::BulletAtRest() const {
    // Bullet's step would change nothing: every body it moves is asleep, and nothing was added
    // to its world or moved in it since its last step (a character's sweep between steps counts
    // too). An awake kinematic body, even a still one, wakes the sleepers it touches inside a
    // step, and only a step puts it to sleep. A level's standing bodies, asleep for good, then
    // cost no step at all.
    if (bulletTouched_) return false;
    const btAlignedObjectArray<btRigidBody*>& bodies = dynamics_->getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i) {
        if (bodies[i]->isActive()) return false;
    }
    return true;
}

void ParentSpace::Use(const Transform* parent) {
    if (parent == parent_ && parent->WorldVersion() == version_) return;
    parent_ = parent;
    version_ = parent->WorldVersion();
    toParent_ = parent->WorldToLocal();
    rotationInverse_ = glm::inverse(parent->Rotation());
}

void World::WriteBack() {
    ParentSpace space;
    for (ColliderProxy* p : freeOrder_) {
        if (FlyingTrigger(p)) {
            if (p->flew) TakeBulletPose(p, space);
            p->flew = false;
            continue;
        }
        if (!steppedBullet_ || !BulletDynamic(p) || !p->inBullet) continue;
        if (!p->btBody->isActive()) continue;
        TakeBulletPose(p, space);
    }
}

void World::TakeBulletPose(ColliderProxy* p, ParentSpace& space) {
    const btTransform& t = p->btBody->getWorldTransform();
    const glm::quat rot = glm::normalize(ToGlm(t.getRotation()));
    const glm::vec3 pos = ToGlm(t.getOrigin()) - rot * (p->centre * p->scale);
    Transform* tr = p->transform;
    const Transform* up = tr->Parent();
    if (!up) {
        tr->SetPositionAndRotation(pos, rot);
    } else {
        space.Use(up);
        const glm::vec3 local = space.Position(pos);
        // Under a parent scaled to nothing there is no local pose for it: it keeps its own.
        if (!IsFinite(local)) return;
        tr->SetLocalRotation(space.Rotation(rot));
        tr->SetLocalPosition(local);
    }
    UpdatePose(p);
    p->bulletStamp = p->poseStamp;
}

void World::SetGravity(const glm::vec3& g) {
    gravity_ = g;
    dynamics_->setGravity(ToBt(g));
    for (ColliderProxy* p : active_) {
        if (BulletDynamic(p) && p->btBody && !p->bulletDirty) {
            ApplyGravity(p);
            p->btBody->activate(true);
        }
    }
}

void World::IgnoreLayerCollision(int a, int b, bool ignore) {
    a = std::clamp(a, 0, 31);
    b = std::clamp(b, 0, 31);
    if (ignore) {
        layerMask_[a] &= ~(1u << b);
        layerMask_[b] &= ~(1u << a);
    } else {
        layerMask_[a] |= 1u << b;
        layerMask_[b] |= 1u << a;
    }
    bucketPairsDirty_ = true;
    // Bullet decides on a pair when it first overlaps: re-adding refreshes the decision.
    for (ColliderProxy* p : active_) {
        if (p->layer == a || p->layer == b) p->bulletDirty = true;
    }
}

// ---- the step -------------------------------------------------------------------------------

void World::Step(float dt) {
    using Clock = std::chrono::steady_clock;
    const auto micros = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<float, std::micro>(b - a).count();
    };
    stats_ = {};
    ++stepCount_;
    const auto t0 = Clock::now();
    SyncPoses();
    const auto t1 = Clock::now();
    planarContacts_.clear();
    planarPairs_.clear();
    if (!planar_.empty() && dt > 0.0f) StepPlanar(dt);
    const bool flew = !flying_.empty() && dt > 0.0f && StepFlying(dt);
    steppedBullet_ = false;
    bool bulletAtRest = false;
    if (dynamicCount_ > 0 && dt > 0.0f) {
        SyncBullet(true, dt);
        bulletAtRest = BulletAtRest();
        if (!bulletAtRest) {
            for (ColliderProxy* p : bulletDynamic_) {
                if (BulletDynamic(p) && p->btBody) {
                    p->stepVelocity = ToGlm(p->btBody->getLinearVelocity());
                }
            }
            dynamics_->stepSimulation(dt, 0, dt);
            steppedBullet_ = true;
            bulletTouched_ = false;
            ShareImpacts();
        }
    }
    if (flew || steppedBullet_) {
        WriteBack();
        // Colliders attached under a dynamic body moved with it.
        for (ColliderProxy* p : bodied_) UpdatePose(p);
    }
    const auto t2 = Clock::now();
    stats_.colliders = static_cast<int>(active_.size());
    stats_.dynamicBodies =
        dynamicCount_ + static_cast<int>(planar_.size()) + static_cast<int>(flying_.size());
    stats_.simulated = steppedBullet_;
    FindTriggerPairs();
    // Resting bodies keep their contacts: Bullet's are as its last step left them.
    if (steppedBullet_ || bulletAtRest) FindCollisionPairs();
    current_.insert(current_.end(), planarPairs_.begin(), planarPairs_.end());
    stats_.collisionPairs += static_cast<int>(planarPairs_.size());
    const auto t3 = Clock::now();
    Dispatch();
    const auto t4 = Clock::now();
    stats_.syncMicros = micros(t0, t1);
    stats_.simulateMicros = micros(t1, t2);
    stats_.pairsMicros = micros(t2, t3);
    stats_.dispatchMicros = micros(t3, t4);
}

void World::RebuildBucketPairs() {
    bucketPairs_.clear();
    planarBucketPairs_.clear();
    for (size_t x = 0; x < liveBuckets_.size(); ++x) {
        const int i = liveBuckets_[x];
        for (size_t y = x; y < liveBuckets_.size(); ++y) {
            const int j = liveBuckets_[y];
            if (!LayersCollide(i / 8, j / 8)) continue;
            const bool trigger = (i & 2) || (j & 2);
            const bool body = (i & 1) || (j & 1);
            if (trigger && body) bucketPairs_.emplace_back(i, j);
            // Planar bodies among themselves are swept, not walked.
            if (!trigger && ((i & 4) != (j & 4))) planarBucketPairs_.emplace_back(i, j);
        }
    }
    bucketPairsDirty_ = false;
}

void World::FindTriggerPairs() {
    current_.clear();
    RefitTrees();
    if (bucketPairsDirty_) RebuildBucketPairs();
    // Tree upkeep: a bucket that moved this step gets a few incremental rotations; one that has
    // come to rest is rebuilt top-down once, which packs a level's static triggers and standing
    // enemy circles far tighter than one-by-one insertion.
    for (const int b : liveBuckets_) {
        if (bucketChanged_[b]) {
            trees_[b].optimizeIncremental(kIncrementalPasses);
            bucketOptimized_[b] = false;
            bucketRest_[b] = 0;
        } else if (!bucketOptimized_[b] && ++bucketRest_[b] >= kRestStepsBeforeRebuild) {
            trees_[b].optimizeTopDown();
            bucketOptimized_[b] = true;
            // A tree at rest is walked from a packed copy: its nodes then come in whole cache
            // lines, in the order the walk visits them.
            packed_[b].Build(trees_[b].m_root);
        }
        bucketChanged_[b] = false;
    }
    const auto leaves = [this](ColliderProxy* a, ColliderProxy* b) {
        ++stats_.candidatePairs;
        if (a->owner == b->owner || SameBody(a, b)) return;
        if (!ShapesOverlap(a->shape, b->shape)) return;
        if (a->serial > b->serial) std::swap(a, b);
        current_.push_back({PairKey(a->serial, b->serial), a->slot, b->slot, 0, -1});
    };
    WalkBucketPairs(bucketPairs_, leaves);
    stats_.triggerPairs = static_cast<int>(current_.size());
}

void World::FindCollisionPairs() {
    manifolds_.clear();
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int contacts = m->getNumContacts();
        // Bullet keeps a point only while the two are within its contact threshold (a few
        // hundredths of a unit): that is touching, as a general-purpose engine's contact offset.
        if (contacts == 0) continue;
        ColliderProxy* a = ProxyOf(m->getBody0());
        ColliderProxy* b = ProxyOf(m->getBody1());
        if (!a || !b || !a->inWorld || !b->inWorld || a->trigger || b->trigger) continue;
        if (!BulletDynamic(a) && !BulletDynamic(b)) continue;
        if (a->serial > b->serial) std::swap(a, b);
        current_.push_back({PairKey(a->serial, b->serial), a->slot, b->slot, 1,
                            static_cast<int>(manifolds_.size())});
        manifolds_.push_back(m);
        ++stats_.collisionPairs;
    }
}

bool World::Alive(int slot, uint32_t serial) const {
    if (slot < 0 || slot >= static_cast<int>(slots_.size())) return false;
    const ColliderProxy* p = slots_[slot];
    if (!p || p->serial != serial || !p->inWorld) return false;
    // The sync removed every collider that was being destroyed; while nothing has been marked
    // since, the ones still in the world are alive without a look at them.
    if (Engine::DestroyMarks() == destroyMarksAtSync_) return true;
    return !p->collider->IsDestroying() && !p->owner->IsDestroying();
}

void World::FillCollision(const Pair& pair, bool forA, Collision& out) const {
    const ColliderProxy* a = slots_[pair.slotA];
    const ColliderProxy* b = slots_[pair.slotB];
    const ColliderProxy* self = forA ? a : b;
    const ColliderProxy* other = forA ? b : a;
    out = {};
    out.collider = other->collider;
    out.rigidBody = other->body;
    out.object = other->owner;
    // Velocities as they were coming into the step: after it the solver has already stopped
    // the bodies against each other.
    const auto velocity = [](const ColliderProxy* p) {
        return p->kind == BodyKind::Dynamic ? p->stepVelocity : glm::vec3(0.0f);
    };
    out.relativeVelocity = velocity(self) - velocity(other);
    if (pair.manifold < 0) {
        const PlanarContact& pc = planarContacts_[-1 - pair.manifold];
        ContactPoint& c = out.contacts[out.contactCount++];
        const bool selfIsA = pc.a == self;
        c.normal = selfIsA ? pc.normal : -pc.normal;
        c.point = selfIsA ? pc.point : pc.point + pc.normal * pc.separation;
        c.separation = pc.separation;
        return;
    }
    const btPersistentManifold* m = manifolds_[pair.manifold];
    const bool selfIs0 = m->getBody0() == self->btBody.get();
    const int n = std::min(m->getNumContacts(), Collision::kMaxContacts);
    for (int k = 0; k < n; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        ContactPoint& c = out.contacts[out.contactCount++];
        // Bullet's normal points from body 1 towards body 0.
        c.normal = selfIs0 ? ToGlm(pt.m_normalWorldOnB) : -ToGlm(pt.m_normalWorldOnB);
        c.point = selfIs0 ? ToGlm(pt.getPositionWorldOnB()) : ToGlm(pt.getPositionWorldOnA());
        c.separation = pt.getDistance();
    }
}

// Sorts pairs by (key, kind), as std::sort with Pair's operator< would. Both serials of a key are
// below `nextSerial_`, so the two and the kind pack into far fewer than 64 bits: with the pair's
// index below them, a few byte-wise counting passes over plain integers, then one gather, beat a
// comparison sort on the hundreds of pairs of a crowd.
void World::SortPairs(std::vector<Pair>& v) {
    constexpr int kIndexBits = 24;
    const int b = std::bit_width(nextSerial_);
    const int bits = 2 * b + 1;
    if (v.size() < 64 || bits > 64 - kIndexBits || v.size() >= (size_t{1} << kIndexBits)) {
        std::sort(v.begin(), v.end());
        return;
    }
    sortKeys_.resize(v.size());
    sortKeysScratch_.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const Pair& p = v[i];
        const uint64_t packed =
            ((p.key >> 32) << (b + 1)) | ((p.key & 0xffffffffu) << 1) | p.kind;
        sortKeys_[i] = (packed << kIndexBits) | i;
    }
    for (int shift = kIndexBits; shift < kIndexBits + bits; shift += 8) {
        uint32_t start[257] = {};
        for (const uint64_t k : sortKeys_) ++start[((k >> shift) & 0xffu) + 1];
        for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
        for (const uint64_t k : sortKeys_) sortKeysScratch_[start[(k >> shift) & 0xffu]++] = k;
        sortKeys_.swap(sortKeysScratch_);
    }
    constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
    sortScratch_.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) sortScratch_[i] = v[sortKeys_[i] & kIndexMask];
    v.swap(sortScratch_);
}

void World::Dispatch() {
    SortPairs(current_);
    events_.clear();
    size_t i = 0, j = 0;
    while (i < current_.size() || j < previous_.size()) {
        if (j == previous_.size() || (i < current_.size() && current_[i] < previous_[j])) {
            events_.push_back({current_[i++], 0});
        } else if (i == current_.size() || previous_[j] < current_[i]) {
            if (previous_[j].kind == 0) events_.push_back({previous_[j], 2});
            ++j;
        } else {
            if (current_[i].kind == 0) events_.push_back({current_[i], 1});
            ++i;
            ++j;
        }
    }
    // Collision details are read now: a contact call may destroy bodies and their manifolds.
    collisionsA_.clear();
    collisionsB_.clear();
    for (Event& e : events_) {
        if (e.pair.kind != 1) continue;
        collisionsA_.emplace_back();
        collisionsB_.emplace_back();
        FillCollision(e.pair, true, collisionsA_.back());
        FillCollision(e.pair, false, collisionsB_.back());
        e.pair.manifold = static_cast<int>(collisionsA_.size()) - 1;
    }
    for (const Event& e : events_) {
        const uint32_t serialA = static_cast<uint32_t>(e.pair.key >> 32);
        const uint32_t serialB = static_cast<uint32_t>(e.pair.key & 0xffffffffu);
        if (!Alive(e.pair.slotA, serialA) || !Alive(e.pair.slotB, serialB)) continue;
        if (e.which == 0) ++stats_.enters;
        if (e.which == 2) ++stats_.exits;
        ColliderProxy* a = slots_[e.pair.slotA];
        ColliderProxy* b = slots_[e.pair.slotB];
        if (e.pair.kind == 0) {
            CallTrigger(a, b, e.which);
            if (!Alive(e.pair.slotA, serialA) || !Alive(e.pair.slotB, serialB)) continue;
            CallTrigger(b, a, e.which);
        } else {
            CallCollision(a, b, collisionsA_[e.pair.manifold]);
            if (!Alive(e.pair.slotA, serialA) || !Alive(e.pair.slotB, serialB)) continue;
            CallCollision(b, a, collisionsB_[e.pair.manifold]);
        }
    }
    previous_.swap(current_);
    current_.clear();
}

const std::vector<Behaviour*>& TargetCache::For(SceneObject* o) {
    const uint64_t any = SceneObject::AnyComponentsVersion();
    if (object == o && (anyVersion == any || version == o->ComponentsVersion())) {
        anyVersion = any;
        return behaviours;
    }
    object = o;
    version = o->ComponentsVersion();
    anyVersion = any;
    behaviours.clear();
    for (const auto& c : o->Components()) {
        auto* b = c->AsBehaviour();
        // The physics components' own contact calls are empty: skip them.
        if (!b || dynamic_cast<Collider*>(b) || dynamic_cast<RigidBody*>(b)) continue;
        behaviours.push_back(b);
    }
    return behaviours;
}

namespace {

// Calls `call` on every behaviour of the collider's object and of its body's object, checking
// before each call that both colliders are still there.
template <class Alive, class Call>
void ForEachTarget(ColliderProxy* self, Alive&& alive, Call&& call) {
    SceneObject* targets[2] = {self->owner, nullptr};
    if (self->bodyOwner != self->owner) targets[1] = self->bodyOwner;
    for (int t = 0; t < 2; ++t) {
        SceneObject* o = targets[t];
        if (!o) continue;
        const std::vector<Behaviour*>& list = self->targets[t].For(o);
        for (size_t k = 0; k < list.size(); ++k) {
            if (!alive()) return;
            Behaviour* b = list[k];
            if (b->IsDestroying()) continue;
            call(*b);
        }
    }
}

}  // namespace

void World::CallTrigger(ColliderProxy* self, ColliderProxy* other, int which) {
    const int s1 = self->slot, s2 = other->slot;
    const uint32_t n1 = self->serial, n2 = other->serial;
    Collider& oc = *other->collider;
    ForEachTarget(
        self, [&] { return Alive(s1, n1) && Alive(s2, n2); },
        [&](Behaviour& b) {
            switch (which) {
                case 0: b.OnTriggerEnter(oc); break;
                case 1: b.OnTriggerStay(oc); break;
                default: b.OnTriggerExit(oc); break;
            }
        });
}

void World::CallCollision(ColliderProxy* self, ColliderProxy* other, const Collision& c) {
    const int s1 = self->slot, s2 = other->slot;
    const uint32_t n1 = self->serial, n2 = other->serial;
    ForEachTarget(
        self, [&] { return Alive(s1, n1) && Alive(s2, n2); },
        [&](Behaviour& b) { b.OnCollisionEnter(c); });
}

// ---- queries --------------------------------------------------------------------------------

namespace {

bool PointInside(const glm::vec3& p, const WorldShape& s) { return SphereOverlaps(p, 0.0f, s); }

}  // namespace

bool World::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                    uint32_t mask, RaycastHit& hit, QueryTriggers triggers) {
    const float len2 = glm::dot(direction, direction);
    if (!(len2 > 1e-12f) || !(maxDistance > 0.0f)) return false;
    const glm::vec3 dir = direction / std::sqrt(len2);
    // Bullet's tests work in floats over the whole ray; a practical "infinite" ray is long.
    const float length = std::min(maxDistance, 1.0e5f);
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * length);

    struct RayPolicy final : btDbvt::ICollide {
        btVector3 from, to;
        glm::vec3 origin;
        float length = 0.0f;
        float best = 2.0f;  // fraction of the ray
        const ColliderProxy* found = nullptr;
        glm::vec3 normal{0.0f};
        btCollisionObject probe;
        bool skipTriggers = false;
        void Process(const btDbvtNode* leaf) override {
            auto* p = static_cast<ColliderProxy*>(leaf->data);
            if (skipTriggers && p->trigger) return;
            if (p->collider->IsDestroying() || p->owner->IsDestroying()) return;
            if (PointInside(origin, p->shape)) return;
            if (!p->world->QueryShape(p)) return;
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            cb.m_closestHitFraction = std::min(1.0f, best);
            btTransform a, b;
            a.setIdentity();
            b.setIdentity();
            a.setOrigin(from);
            b.setOrigin(to);
            const btTransform pose(ToBt(p->rotation), ToBt(p->position));
            probe.setCollisionShape(p->btShape.get());
            btCollisionWorld::rayTestSingle(a, b, &probe, p->btShape.get(), pose, cb);
            if (cb.hasHit() && cb.m_closestHitFraction < best) {
                best = cb.m_closestHitFraction;
                found = p;
                normal = ToGlm(cb.m_hitNormalWorld);
            }
        }
    } policy;
    policy.from = from;
    policy.to = to;
    policy.origin = origin;
    policy.length = length;
    policy.skipTriggers = triggers == QueryTriggers::Ignore;
    RefitTrees();
    for (const int b : liveBuckets_) {
        if (!((mask >> (b / 8)) & 1u)) continue;
        if ((b & 2) && policy.skipTriggers) continue;
        btDbvt::rayTest(trees_[b].m_root, from, to, policy);
    }
    if (!policy.found) return false;
    hit.collider = policy.found->collider;
    hit.distance = policy.best * length;
    hit.point = origin + dir * hit.distance;
    const float nl = glm::length(policy.normal);
    hit.normal = nl > 0.0f ? policy.normal / nl : -dir;
    return true;
}

int World::OverlapSphere(const glm::vec3& centre, float radius, std::vector<Collider*>& out,
                         uint32_t mask, QueryTriggers triggers) {
    out.clear();
    if (!(radius >= 0.0f)) return 0;
    struct SpherePolicy final : btDbvt::ICollide {
        glm::vec3 centre;
        float radius = 0.0f;
        bool skipTriggers = false;
        std::vector<Collider*>* out = nullptr;
        void Process(const btDbvtNode* leaf) override {
            auto* p = static_cast<ColliderProxy*>(leaf->data);
            if (skipTriggers && p->trigger) return;
            if (p->collider->IsDestroying() || p->owner->IsDestroying()) return;
            if (SphereOverlaps(centre, radius, p->shape)) out->push_back(p->collider);
        }
    } policy;
    policy.centre = centre;
    policy.radius = radius;
    policy.skipTriggers = triggers == QueryTriggers::Ignore;
    policy.out = &out;
    const btDbvtVolume vol = btDbvtVolume::FromCR(ToBt(centre), radius);
    RefitTrees();
    for (const int b : liveBuckets_) {
        if (!((mask >> (b / 8)) & 1u)) continue;
        if ((b & 2) && policy.skipTriggers) continue;
        trees_[b].collideTV(trees_[b].m_root, vol, policy);
    }
    return static_cast<int>(out.size());
}

}  // namespace engine::physics_detail
