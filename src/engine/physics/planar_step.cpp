// engine/physics — the solver for bodies that only slide on the ground.
//
// A crowd's units are dynamic bodies frozen in height and rotation, moved by their formation
// every frame and pushed apart by the simulation where they overlap. Stepping hundreds of them in
// Bullet costs several times the rest of a frame (broadphase upkeep, islands, a solver set up for
// six degrees of freedom). Such a body is round and upright, so against anything its contact is
// one point with a closed-form normal, found by a sweep among such bodies and in our own trees
// against other solids; the motion to solve is in the ground plane only. Bullet still sees these
// bodies, as kinematic solids near its free bodies, and the impacts of a free body on them are
// shared out by mass after Bullet's step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/tree_walk.h"

namespace engine::physics_detail {
namespace {

// Bullet's contact threshold: closer than this, two solids touch for the contact calls.
constexpr float kContactOffset = 0.02f;
// Overlap left alone, so that resting neighbours do not jitter; a push leaves half of it, so
// that rounding does not bring the pair back over it at the next step.
constexpr float kSlop = 0.005f;
// Share of an overlap removed in one step (as Bullet's split impulse does).
constexpr float kPushShare = 0.8f;
constexpr int kVelocityIterations = 10;
constexpr int kPushIterations = 4;
// Bullet's rest rule: slower than this for this long, a body falls asleep.
constexpr float kSleepSpeed = 0.8f;
constexpr float kSleepAfter = 2.0f;
constexpr float kStill = 0.001f;  // drag alone never quite stops a body
// A swept body stops this far short of what it would hit. It is swept a little thinner than it
// is, so that sliding along a wall made of several boxes (or already pressing into one) does not
// catch on the seams: what it then grazes is left to the contacts of the next step.
constexpr float kSweepBackOff = 0.01f;
constexpr float kSweepSkin = 0.05f;

// Bounds tested side by side: four lanes of the vector types GCC and Clang share (SSE on x86,
// NEON on ARM).
constexpr size_t kLanes = 4;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
using LaneMask = int32_t __attribute__((vector_size(kLanes * sizeof(int32_t))));

Lanes Load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
Lanes Splat(float x) { return Lanes{x, x, x, x}; }
bool AllSet(const LaneMask& m) {
    uint64_t half[2];
    std::memcpy(half, &m, sizeof half);
    return (half[0] & half[1]) == ~uint64_t{0};
}

// The way two bodies part when their centres coincide (many spawned at one spot): a direction
// of their own for every pair, so that a heap spreads into a disc rather than along one line.
glm::vec3 ApartDirection(uint32_t a, uint32_t b) {
    const uint32_t h = a * 2654435761u + b * 40503u;
    const float angle = static_cast<float>(h >> 8) * (6.2831853f / 16777216.0f);
    return {std::cos(angle), 0.0f, std::sin(angle)};
}

}  // namespace

glm::vec3 GroundFactor(uint32_t constraints) {
    using namespace RigidBodyConstraints;
    return {constraints & FreezePositionX ? 0.0f : 1.0f, 0.0f,
            constraints & FreezePositionZ ? 0.0f : 1.0f};
}

bool World::WantsPlanar(const ColliderProxy* p) const {
    using namespace RigidBodyConstraints;
    if (!p->primary || !p->body || p->kind != BodyKind::Dynamic || p->trigger || p->character)
        return false;
    constexpr uint32_t kNeeded = FreezePositionY | FreezeRotation;
    if ((p->body->constraints & kNeeded) != kNeeded) return false;
    switch (p->params.kind) {
        case 1: return true;  // sphere
        case 0: return false;  // box: its contacts need a manifold
        default: {
            // An upright capsule: its axis stays vertical whatever it is turned by. Only the
            // height of the axis is needed, not the whole rotation matrix (this runs for every
            // unit at every step).
            const glm::quat& q = p->rotation;
            const float height[3] = {2.0f * (q.x * q.y + q.w * q.z),
                                     1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                                     2.0f * (q.y * q.z - q.w * q.x)};
            return std::abs(height[std::clamp(p->params.direction, 0, 2)]) > 0.9999f;
        }
    }
}

void World::LeaveSweep(ColliderProxy* p) {
    if (!p->inSweep) return;
    p->inSweep = false;
    sweepOrder_.erase(std::find(sweepOrder_.begin(), sweepOrder_.end(), p));
}

void World::SetPlanar(ColliderProxy* p, bool planar) {
    RigidBody* rb = p->body;
    if (planar) {
        // A Bullet body set up as a free one holds the motion (a rebuild would keep it), and
        // the forces added since the last step: ours from now on. (Its rest state is ours too.)
        btRigidBody* b = p->btBody.get();
        if (rb && b && BulletDynamic(p) && b->getInvMass() > 0) {
            rb->velocity_ = ToGlm(b->getLinearVelocity());
            rb->force_ += ToGlm(b->getTotalForce());
            b->clearForces();
        }
        if (rb) {
            rb->velocity_ *= GroundFactor(rb->constraints);
            rb->angularVelocity_ = glm::vec3(0.0f);
        }
        p->takeVelocity = false;
    } else {
        // The velocity, and a force added in this frame, go to the Bullet body it gets next.
        p->takeVelocity = true;
        LeaveSweep(p);
    }
    p->planar = planar;
    p->bulletDirty = true;
}

// Two upright round bodies side by side (the usual pair in a crowd) touch along the horizontal
// between their axes; any other pair takes the general test.
void World::AddPlanarContact(ColliderProxy* a, ColliderProxy* b) {
    const WorldShape& s = a->shape;
    const WorldShape& o = b->shape;
    ShapeContactResult r;
    const bool upright = b->planar;  // both are: their cores are vertical segments or points
    const float lo = std::max(std::min(s.a.y, s.b.y), std::min(o.a.y, o.b.y));
    const float hi = std::min(std::max(s.a.y, s.b.y), std::max(o.a.y, o.b.y));
    const float dx = s.c.x - o.c.x, dz = s.c.z - o.c.z;
    const float d2 = dx * dx + dz * dz;
    if (upright && s.kind == ShapeKind::Capsule && o.kind == ShapeKind::Capsule && lo <= hi &&
        d2 > 1e-12f) {
        const float d = std::sqrt(d2);
        r.separation = d - s.r - o.r;
        if (r.separation > kContactOffset) return;
        r.normal = {dx / d, 0.0f, dz / d};
        r.point = glm::vec3(o.c.x, 0.5f * (lo + hi), o.c.z) + r.normal * o.r;
    } else if (!ShapeContact(s, o, GroundFactor(a->body->constraints),
                             ApartDirection(a->serial, b->serial), r) ||
               r.separation > kContactOffset) {
        return;
    }
    planarContacts_.push_back({a, b, r.normal, r.point, r.separation});
}

void World::FindPlanarContacts() {
    // Planar bodies among themselves: sweep along x over their exact bounds. Their tree leaves
    // are stretched along their motion (a running crowd), so the trees would propose several
    // times the pairs that touch. The order is kept from step to step: a crowd hardly changes
    // it, so sorting it again is close to one pass.
    for (ColliderProxy* p : planar_) {
        if (!p->inSweep) {
            p->inSweep = true;
            sweepOrder_.push_back(p);
        }
    }
    sweep_.clear();
    size_t kept = 0;
    for (ColliderProxy* p : sweepOrder_) {
        if (p->planarIndex < 0) {  // sitting this step out (a bad pose)
            p->inSweep = false;
            continue;
        }
        sweepOrder_[kept++] = p;
        sweep_.push_back({p->shape.min, p->shape.max, p});
    }
    sweepOrder_.resize(kept);
    for (size_t i = 1; i < sweep_.size(); ++i) {
        const SweepEntry e = sweep_[i];
        size_t j = i;
        for (; j > 0 && sweep_[j - 1].min.x > e.min.x; --j) sweep_[j] = sweep_[j - 1];
        sweep_[j] = e;
    }
    const size_t n = sweep_.size();
    SweepBounds& sb = sweepBounds_;
    // Room for one block of lanes read past the end; the padding is apart from everything.
    for (std::vector<float>* v : {&sb.minX, &sb.maxX, &sb.minY, &sb.maxY, &sb.minZ, &sb.maxZ}) {
        v->resize(n + kLanes);
    }
    for (size_t i = 0; i < n; ++i) {
        const SweepEntry& e = sweep_[i];
        sweepOrder_[i] = e.proxy;
        sb.minX[i] = e.min.x;
        sb.maxX[i] = e.max.x + kContactOffset;
        sb.minY[i] = e.min.y;
        sb.maxY[i] = e.max.y + kContactOffset;
        sb.minZ[i] = e.min.z;
        sb.maxZ[i] = e.max.z + kContactOffset;
    }
    constexpr float kFar = std::numeric_limits<float>::infinity();
    for (size_t i = n; i < n + kLanes; ++i) {
        sb.minX[i] = sb.minY[i] = sb.minZ[i] = kFar;
        sb.maxX[i] = sb.maxY[i] = sb.maxZ[i] = -kFar;
    }
    const float* minX = sb.minX.data();
    const float *minY = sb.minY.data(), *maxY = sb.maxY.data();
    const float *minZ = sb.minZ.data(), *maxZ = sb.maxZ.data();
    for (size_t i = 0; i < n; ++i) {
        const float reach = sb.maxX[i];
        size_t end = i + 1;
        while (end < n && minX[end] <= reach) ++end;
        // Most neighbours along x are apart in z: they are tested a block at a time, and only
        // a block holding a pair that may touch is looked at one by one.
        const Lanes loY = Splat(minY[i]), hiY = Splat(maxY[i]);
        const Lanes loZ = Splat(minZ[i]), hiZ = Splat(maxZ[i]);
        for (size_t j0 = i + 1; j0 < end; j0 += kLanes) {
            const LaneMask apart = (Load(minZ + j0) > hiZ) | (loZ > Load(maxZ + j0)) |
                                   (Load(minY + j0) > hiY) | (loY > Load(maxY + j0));
            if (AllSet(apart)) continue;
            const size_t stop = std::min(j0 + kLanes, end);
            for (size_t j = j0; j < stop; ++j) {
                if (apart[j - j0]) continue;
                ColliderProxy* a = sweep_[i].proxy;
                ColliderProxy* b = sweep_[j].proxy;
                if (!LayersCollide(a->layer, b->layer) || a->owner == b->owner || SameBody(a, b))
                    continue;
                if (a->serial > b->serial) std::swap(a, b);
                AddPlanarContact(a, b);
            }
        }
    }
    // Against every other solid: our trees, planar bucket against solid bucket.
    if (bucketPairsDirty_) RebuildBucketPairs();
    RefitTrees();
    WalkBucketPairs(planarBucketPairs_, [this](ColliderProxy* a, ColliderProxy* b) {
        if (!a->planar) std::swap(a, b);
        // Bullet's free bodies meet the planar ones in Bullet's own step.
        if (b->planar || BulletDynamic(b)) return;
        if (a->owner == b->owner || SameBody(a, b)) return;
        AddPlanarContact(a, b);
    });
}

// A body that moves further than its radius in one step could pass through a thin solid: its
// move is swept against the solids around it and stops just short of the first it would enter.
// Its speed is left alone: at the next step the contact stops it, and reports the impact. What
// it already overlaps is left to the push.
glm::vec3 World::Sweep(ColliderProxy* p, const glm::vec3& move) {
    const WorldShape& s = p->shape;
    const float r = std::max(s.r - std::min(kSweepSkin, 0.5f * s.r), 0.0f);
    btSphereShape sphere(r);
    btCapsuleShape capsule(r, 2.0f * p->segmentHalf);
    const btConvexShape* cast = s.kind == ShapeKind::Capsule
                                    ? static_cast<const btConvexShape*>(&capsule)
                                    : static_cast<const btConvexShape*>(&sphere);
    struct Policy final : btDbvt::ICollide {
        World* world;
        ColliderProxy* self;
        const btConvexShape* cast;
        btTransform from, to;
        float best = 1.0f;
        btCollisionObject probe;
        void Process(const btDbvtNode* leaf) override {
            auto* q = static_cast<ColliderProxy*>(leaf->data);
            if (q->planar || q->trigger || BulletDynamic(q) || q->owner == self->owner ||
                world->SameBody(self, q) || q->collider->IsDestroying() || q->owner->IsDestroying())
                return;
            const btCollisionShape* shape = world->QueryShape(q);
            if (!shape) return;
            probe.setCollisionShape(const_cast<btCollisionShape*>(shape));
            btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
            btCollisionWorld::objectQuerySingle(cast, from, to, &probe, shape,
                                                btTransform(ToBt(q->rotation), ToBt(q->position)),
                                                cb, 0.0f);
            const float f = cb.m_closestHitFraction;
            if (cb.hasHit() && f > 0.0f && f < best) best = f;
        }
    } policy;
    policy.world = this;
    policy.self = p;
    policy.cast = cast;
    policy.from = btTransform(btQuaternion::getIdentity(), ToBt(s.c));
    policy.to = btTransform(btQuaternion::getIdentity(), ToBt(s.c + move));
    const btDbvtVolume swept = btDbvtVolume::FromMM(ToBt(glm::min(s.min, s.min + move)),
                                                    ToBt(glm::max(s.max, s.max + move)));
    for (const int b : liveBuckets_) {
        if ((b & 6) || !LayersCollide(b / 8, p->layer)) continue;  // solids only, not planar ones
        trees_[b].collideTV(trees_[b].m_root, swept, policy);
    }
    if (policy.best >= 1.0f) return move;
    const float length = glm::length(move);
    return move * (std::max(length * policy.best - kSweepBackOff, 0.0f) / length);
}

// Bullet meets planar bodies as immovable solids, so a free body that hits one is stopped as if
// by a wall. The impulse it took is shared out instead, as between two free bodies, by their
// inverse masses along the impact's direction: the planar body is pushed on, the free body gets
// the rest of its speed back. A heavy crate then ploughs through a crowd, and a light weapon
// hardly nudges a unit. What a planar body cannot move along (a crate resting on units, a unit
// frozen across the impact) takes no share, and neither does the push of a unit that walks into
// a resting body: its formation drives it.
void World::ShareImpacts() {
    if (planar_.empty()) return;
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) continue;
        ColliderProxy* a = ProxyOf(m->getBody0());
        ColliderProxy* b = ProxyOf(m->getBody1());
        if (!a || !b) continue;
        // Bullet's normal points from body 1 towards body 0; the impulse went to the free body,
        // along the normal when that is body 0. From here on a is the planar body, b the free one.
        const bool freeIs0 = b->planar && BulletDynamic(a);
        if (!freeIs0 && !(a->planar && BulletDynamic(b))) continue;
        if (freeIs0) std::swap(a, b);
        const float sign = freeIs0 ? 1.0f : -1.0f;
        glm::vec3 impulse(0.0f);  // on the free body
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            impulse += ToGlm(pt.m_normalWorldOnB) * (pt.getAppliedImpulse() * sign);
        }
        btRigidBody* body = b->btBody.get();
        const float j = glm::length(impulse);
        if (!(j > 0.0f) || b->trigger || body->getInvMass() <= 0.0f) continue;
        const glm::vec3 dir = impulse / j;  // from the planar body towards the free one
        if (glm::dot(b->stepVelocity, dir) >= 0.0f) continue;  // it did not come at the unit
        const glm::vec3 freeFactor = ToGlm(body->getLinearFactor());
        const glm::vec3 groundFactor = GroundFactor(a->body->constraints);
        const float wFree = body->getInvMass() * glm::dot(dir * freeFactor, dir * freeFactor);
        const float wGround =
            glm::dot(dir * groundFactor, dir * groundFactor) / UsableMass(a->body->mass);
        if (!(wGround > 1e-8f) || !(wFree > 1e-8f)) continue;
        // Bullet's impulse stopped the free body alone: j = v / wFree. Shared: v / (wFree + wGround).
        const float shared = j * wFree / (wFree + wGround);
        const glm::vec3 back = dir * ((shared - j) * body->getInvMass()) * freeFactor;
        body->setLinearVelocity(body->getLinearVelocity() + ToBt(back));
        a->body->velocity_ -= dir * groundFactor * (shared / UsableMass(a->body->mass));
        a->body->sleeping_ = false;
    }
}

void World::StepPlanar(float dt) {
    planarMotion_.clear();
    for (size_t i = 0; i < planar_.size(); ++i) {
        ColliderProxy* p = planar_[i];
        RigidBody* rb = p->body;
        p->planarIndex = static_cast<int>(i);
        p->stepVelocity = rb->velocity_;
        const float invMass = 1.0f / UsableMass(rb->mass);
        const glm::vec3 factor = GroundFactor(rb->constraints);
        // Asleep, it has no speed: anything that adds some wakes it first.
        glm::vec3 v = rb->sleeping_ ? glm::vec3(0.0f) : rb->velocity_ + rb->force_ * (invMass * dt);
        // A unit moved by its formation alone has no speed to drag (and the crowd is most of
        // them). A drag that is not a number still spoils the body, as it does a free one.
        const float dragTerm = -std::max(rb->drag, 0.0f) * dt;
        if (v != glm::vec3(0.0f) || std::isnan(dragTerm)) v *= std::exp(dragTerm);
        // Drag never quite stops a body by itself: a millimetre a second is taken as rest.
        if (glm::dot(v, v) < kStill * kStill) v = glm::vec3(0.0f);
        rb->force_ = glm::vec3(0.0f);
        planarMotion_.push_back({v * factor, factor, glm::vec3(0.0f), invMass});
    }

    FindPlanarContacts();

    // Solve: first stop the approaching motion along each normal (no bounce), then push what
    // overlaps apart by position alone, so that no speed is left over from a push.
    const auto motion = [this](const ColliderProxy* p) -> PlanarMotion* {
        return p->planar ? &planarMotion_[p->planarIndex] : nullptr;
    };
    for (PlanarContact& c : planarContacts_) {
        const PlanarMotion* ma = motion(c.a);
        const PlanarMotion* mb = motion(c.b);
        // Weighed as Bullet does with frozen axes: by the inverse masses alone, the frozen axes
        // only masking what is applied. A normal that leans a little off the vertical (a low
        // edge under a unit) then corrects a little along the ground, instead of flinging the
        // unit sideways to close the gap alone; one within 20 degrees of it (the seam of two
        // floor tiles, an edge less than about 2 cm high for a unit's 0.3 radius) is ridden over.
        constexpr float kLeanest = 0.35f * 0.35f;  // squared share of the normal along the ground
        const glm::vec3 na = c.normal * ma->factor;
        bool movable = glm::dot(na, na) > kLeanest;
        float w = ma->invMass;
        if (mb) {
            const glm::vec3 nb = c.normal * mb->factor;
            movable = movable || glm::dot(nb, nb) > kLeanest;
            w += mb->invMass;
        }
        c.weight = movable ? 1.0f / w : 0.0f;  // a floor under a unit gives nothing to solve
    }
    // Only contacts with a body in motion have anything to stop: bodies moved by their
    // transforms alone (a crowd's units) have none. A body set moving by a neighbour in this
    // step passes it on at the next.
    // A gap still open is only closed against when it is met nearly head-on: passing the edge of
    // the next box of a wall made of several, a unit sliding along the wall would otherwise be
    // stopped and kicked off it by an edge it never reaches. Fast bodies are swept besides.
    constexpr float kHeadOn = 0.9f;  // cosine of the widest angle of approach to a gap
    solving_.clear();
    for (PlanarContact& c : planarContacts_) {
        if (c.weight == 0.0f) continue;
        const PlanarMotion* mb = motion(c.b);
        const glm::vec3 v = motion(c.a)->velocity - (mb ? mb->velocity : glm::vec3(0.0f));
        if (v == glm::vec3(0.0f)) continue;
        if (c.separation > kSlop && glm::dot(v, c.normal) > -kHeadOn * glm::length(v)) continue;
        solving_.push_back(&c);
    }
    for (int it = 0; !solving_.empty() && it < kVelocityIterations; ++it) {
        for (PlanarContact* cp : solving_) {
            PlanarContact& c = *cp;
            PlanarMotion* ma = motion(c.a);
            PlanarMotion* mb = motion(c.b);
            float vn = glm::dot(ma->velocity, c.normal);
            if (mb) vn -= glm::dot(mb->velocity, c.normal);
            // A gap may close within the step; only more than that is stopped.
            const float allowed = -std::max(c.separation, 0.0f) / dt;
            const float total = std::max(c.impulse + (allowed - vn) * c.weight, 0.0f);
            const float d = total - c.impulse;
            c.impulse = total;
            ma->velocity += c.normal * ma->factor * (d * ma->invMass);
            if (mb) mb->velocity -= c.normal * mb->factor * (d * mb->invMass);
        }
    }
    overlapping_.clear();
    for (PlanarContact& c : planarContacts_) {
        if (c.weight != 0.0f && c.separation < -kSlop) overlapping_.push_back(&c);
    }
    for (int it = 0; it < kPushIterations; ++it) {
        for (PlanarContact* cp : overlapping_) {
            PlanarContact& c = *cp;
            PlanarMotion* ma = motion(c.a);
            PlanarMotion* mb = motion(c.b);
            float sep = c.separation + glm::dot(ma->shift, c.normal);
            if (mb) sep -= glm::dot(mb->shift, c.normal);
            const float target = std::min(c.separation * (1.0f - kPushShare), -0.5f * kSlop);
            const float total = std::max(c.push + (target - sep) * c.weight, 0.0f);
            const float d = total - c.push;
            c.push = total;
            ma->shift += c.normal * ma->factor * (d * ma->invMass);
            if (mb) mb->shift -= c.normal * mb->factor * (d * mb->invMass);
        }
    }

    // Move: velocity over the step plus the push, written to the transforms.
    ParentSpace space;
    for (size_t i = 0; i < planar_.size(); ++i) {
        ColliderProxy* p = planar_[i];
        PlanarMotion& m = planarMotion_[i];
        p->planarIndex = -1;
        glm::vec3 move = m.velocity * dt + m.shift;
        if (glm::dot(move, move) > p->shape.r * p->shape.r) move = Sweep(p, move);
        RigidBody* rb = p->body;
        // Moved by its transform, pushed or fast, it is awake; at rest long enough, it sleeps.
        // A sleeper set moving by a contact wakes, as an island does in Bullet.
        const bool stirred = m.shift != glm::vec3(0.0f) || p->poseStamp != p->restStamp ||
                             glm::dot(m.velocity, m.velocity) > kSleepSpeed * kSleepSpeed ||
                             (rb->sleeping_ && m.velocity != glm::vec3(0.0f));
        if (stirred) {
            rb->sleeping_ = false;
            p->restTime = 0.0f;
        } else if (!rb->sleeping_ && (p->restTime += dt) >= kSleepAfter) {
            rb->sleeping_ = true;
            p->restTime = 0.0f;
            m.velocity = glm::vec3(0.0f);
        }
        rb->velocity_ = m.velocity;
        if (move == glm::vec3(0.0f)) {
            p->restStamp = p->poseStamp;
            continue;
        }
        Transform* tr = p->transform;
        const glm::vec3 pos = tr->Position() + move;
        if (const Transform* up = tr->Parent()) {
            space.Use(up);
            const glm::vec3 local = space.Position(pos);
            if (!IsFinite(local)) continue;  // under a parent scaled to nothing
            tr->SetLocalPosition(local);
        } else {
            tr->SetPosition(pos);
        }
        UpdatePose(p);
        p->restStamp = p->poseStamp;
    }

    // The touching pairs for the contact calls, keyed as every other pair.
    for (size_t k = 0; k < planarContacts_.size(); ++k) {
        const PlanarContact& c = planarContacts_[k];
        const ColliderProxy* lo = c.a->serial < c.b->serial ? c.a : c.b;
        const ColliderProxy* hi = lo == c.a ? c.b : c.a;
        planarPairs_.push_back({(static_cast<uint64_t>(lo->serial) << 32) | hi->serial, lo->slot,
                                hi->slot, 1, -1 - static_cast<int>(k)});
    }
}

}  // namespace engine::physics_detail
