#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_internal.h"

namespace engine {

using physics_detail::ColliderProxy;
using physics_detail::ToBt;
using physics_detail::ToGlm;
using physics_detail::World;

namespace {

struct SweepHit {
    bool hit = false;
    float distance = 0.0f;  // along the sweep, to the first contact
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec3 point{0.0f};  // the first contact, in the world
};

// Whether what `proxy` holds stops the controller: a solid collider of another object on a layer
// that meets the controller's.
bool BlocksController(const World& world, const ColliderProxy* self, const btBroadphaseProxy* proxy) {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ColliderProxy* p = world.ProxyOf(o);
    if (!p || p == self || p->trigger || p->owner == self->owner) return false;
    if (world.SameBody(self, p)) return false;
    return world.LayersCollide(self->layer, p->layer);
}

// Keeps what the character may bump into: solids of colliding layers, not itself, and only
// surfaces that face against the motion (so it can leave a surface it stands on).
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    const World* world;
    const ColliderProxy* self;
    btVector3 motion;
    btVector3 normal{0, 1, 0};
    btVector3 point{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return BlocksController(*world, self, proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        if (n.dot(motion) >= -1e-6f) return 1.0f;
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            normal = n;
            point = r.m_hitPointLocal;  // in the world for convex sweeps
        }
        return r.m_hitFraction;
    }
};

// Pushes the capsule out of solids it overlaps (a kinematic wall moved into it, a spawn inside
// the ground).
struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
    const World* world;
    const ColliderProxy* self;
    const btCollisionObject* selfObject;
    btVector3 push{0, 0, 0};
    float deepest = 0.0f;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return BlocksController(*world, self, proxy);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float d = cp.getDistance();
        if (d >= -1e-4f || d >= deepest) return 0;
        deepest = d;
        // The normal points from object 1 towards object 0.
        const btVector3 n = w0->getCollisionObject() == selfObject ? cp.m_normalWorldOnB
                                                                   : -cp.m_normalWorldOnB;
        push = n * -d;
        return 0;
    }
};

class Mover {
public:
    Mover(World& w, ColliderProxy& p, float skinWidth)
        : world_(w), proxy_(p), shape_(static_cast<btConvexShape*>(p.btShape.get())),
          rotation_(ToBt(p.rotation)), skin_(std::max(skinWidth, 0.001f)) {}

    SweepHit Sweep(const glm::vec3& from, const glm::vec3& delta) const {
        SweepHit out;
        const float len = glm::length(delta);
        if (len < 1e-7f) return out;
        SweepCallback cb;
        cb.world = &world_;
        cb.self = &proxy_;
        cb.motion = ToBt(delta);
        const btTransform a(rotation_, ToBt(from));
        const btTransform b(rotation_, ToBt(from + delta));
        world_.Bullet().convexSweepTest(shape_, a, b, cb, 0.0f);
        if (cb.m_closestHitFraction < 1.0f) {
            out.hit = true;
            out.distance = cb.m_closestHitFraction * len;
            out.normal = glm::normalize(ToGlm(cb.normal));
            out.point = ToGlm(cb.point);
        }
        return out;
    }

    // The up-facing y of the surface just inside `point` along `towards` (horizontal), read by a
    // short ray straight down: a capsule's round bottom landing on a ledge's edge reports the
    // edge's slanted normal, while the ledge's top, a hair further in, is flat. -1 when nothing
    // is there. `height` gets the surface's height there.
    float SurfaceUpAt(const glm::vec3& point, const glm::vec3& towards, float& height) const {
        const float len = glm::length(towards);
        if (len < 1e-6f) return -1.0f;
        const glm::vec3 inside = point + towards / len * (2.0f * skin_);
        return CastDown(inside + glm::vec3(0.0f, 4.0f * skin_, 0.0f),
                        inside - glm::vec3(0.0f, 4.0f * skin_, 0.0f), height);
    }

    // Whether flat ground (not steeper than `cosLimit`) lies right under the capsule's lowest
    // point, within the gap a landing leaves.
    bool FlatGroundUnder(const glm::vec3& centre, float footDepth, float cosLimit) const {
        const glm::vec3 feet = centre - glm::vec3(0.0f, footDepth, 0.0f);
        float height = 0.0f;
        return CastDown(feet + glm::vec3(0.0f, 0.5f * skin_, 0.0f),
                        feet - glm::vec3(0.0f, 3.0f * skin_, 0.0f), height) >= cosLimit - 1e-4f;
    }

    void Depenetrate(glm::vec3& pos) const {
        btRigidBody* body = proxy_.btBody.get();
        for (int i = 0; i < 4; ++i) {
            body->setWorldTransform(btTransform(rotation_, ToBt(pos)));
            PenetrationCallback cb;
            cb.world = &world_;
            cb.self = &proxy_;
            cb.selfObject = body;
            world_.Bullet().contactTest(body, cb);
            if (cb.deepest >= 0.0f) break;
            pos += ToGlm(cb.push) * 1.01f;
        }
    }

    // One vertical pass; returns the distance actually moved (>= 0).
    float Vertical(glm::vec3& pos, float amount, float probe, SweepHit& hit) const {
        const glm::vec3 dir(0.0f, amount >= 0.0f ? 1.0f : -1.0f, 0.0f);
        const float dist = std::abs(amount);
        hit = Sweep(pos, dir * (dist + probe));
        float moved = dist;
        if (hit.hit) moved = std::clamp(hit.distance - skin_, 0.0f, dist);
        pos += dir * moved;
        return moved;
    }

    // Horizontal collide-and-slide. Slides stay horizontal, so walls and steep slopes stop it.
    bool Side(glm::vec3& pos, glm::vec3 move) const {
        bool touched = false;
        const glm::vec3 wanted = move;
        for (int i = 0; i < 4; ++i) {
            const float len = glm::length(move);
            if (len < 1e-6f) break;
            const SweepHit h = Sweep(pos, move);
            if (!h.hit) {
                pos += move;
                break;
            }
            touched = true;
            const glm::vec3 dir = move / len;
            const float travel = std::clamp(h.distance - skin_, 0.0f, len);
            pos += dir * travel;
            glm::vec3 rest = dir * (len - travel);
            rest -= h.normal * glm::dot(rest, h.normal);
            rest.y = 0.0f;
            if (glm::dot(rest, wanted) <= 0.0f) break;
            move = rest;
        }
        return touched;
    }

    // The downward pass: falls `dist`, or up to `dist + snap` when ground is that near.
    void Down(glm::vec3& pos, float dist, float snap, float probe, SweepHit& hit) const {
        hit = Sweep(pos, glm::vec3(0.0f, -(dist + snap + probe), 0.0f));
        float moved = dist;
        if (hit.hit) {
            moved = std::clamp(hit.distance - skin_, 0.0f, dist + snap);
        }
        pos.y -= moved;
    }

    float Skin() const { return skin_; }

private:
    // A ray from `from` down to `to` against what blocks the character: the up-facing y of the
    // normal where it hits (its height in `height`), or -1 when it hits nothing.
    float CastDown(const glm::vec3& from, const glm::vec3& to, float& height) const {
        struct Ray final : btCollisionWorld::ClosestRayResultCallback {
            const World* world = nullptr;
            const ColliderProxy* self = nullptr;
            Ray(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                return BlocksController(*world, self, proxy);
            }
        };
        Ray ray(ToBt(from), ToBt(to));
        ray.world = &world_;
        ray.self = &proxy_;
        world_.Bullet().rayTest(ToBt(from), ToBt(to), ray);
        if (!ray.hasHit()) return -1.0f;
        height = ray.m_hitPointWorld.y();
        return ray.m_hitNormalWorld.normalized().y();
    }

    World& world_;
    ColliderProxy& proxy_;
    btConvexShape* shape_;
    btQuaternion rotation_;
    float skin_;
};

}  // namespace

uint32_t CharacterController::Move(const glm::vec3& motion) {
    Transform* t = GetTransform();
    if (!physics_detail::IsFinite(motion)) {
        // A NaN or infinite motion would carry the character out of the world.
        if (!saidRefused_) {
            saidRefused_ = true;
            log::Warn("{}: Move({}, {}, {}) is not a motion physics can use; ignored",
                      ObjectPath(*Owner()), motion.x, motion.y, motion.z);
        }
        return flags_;
    }
    if (!Enabled() || !Owner()->ActiveInHierarchy()) {
        // A switched-off controller has no capsule to sweep: moving it would pass through walls.
        if (!saidRefused_) {
            saidRefused_ = true;
            log::Warn("{}: Move on a character controller that is not active; ignored",
                      ObjectPath(*Owner()));
        }
        return flags_;
    }
    World* w = World::Current();
    ColliderProxy* p = Proxy();
    if (!w || !p || !p->inWorld) {
        t->SetPosition(t->Position() + motion);
        flags_ = CollisionFlags::None;
        return flags_;
    }
    if (glm::length(motion) < minMoveDistance) return flags_;
    w->SyncOne(p);  // its own pose as the transform has it now; others as of the last step
    const glm::vec3 reach(glm::length(motion) + std::max(stepOffset, 0.0f) + 2.0f * skinWidth + 0.5f);
    // Its own layer too, whatever the matrix says of it: the capsule's own collider must come
    // into Bullet's world for the sweep even when that layer ignores itself.
    const World::Region region{p->shape.min - reach, p->shape.max + reach,
                               w->LayersMeeting(p->layer) | (1u << p->layer)};
    w->SyncBullet(false, 0.0f, &region);
    if (!p->inWorld || !p->btShape) return flags_;

    Mover mover(*w, *p, skinWidth);
    const glm::vec3 start = p->position;
    const float cosLimit = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
    const glm::vec3 horizontal(motion.x, 0.0f, motion.z);
    const bool walking = glm::dot(horizontal, horizontal) > 1e-12f;
    const bool wasGrounded = IsGrounded();
    // From the capsule's centre down to its lowest point.
    const float footDepth = p->position.y - p->shape.min.y;

    auto attempt = [&](bool allowStep, glm::vec3& pos, uint32_t& flags, bool& steepLanding) {
        pos = start;
        flags = CollisionFlags::None;
        steepLanding = false;
        mover.Depenetrate(pos);
        const float startY = pos.y;
        // Up: the motion's rise, plus the step height when walking, so ledges are climbed.
        const float rise = std::max(motion.y, 0.0f);
        const float step = allowStep && walking ? std::max(stepOffset, 0.0f) : 0.0f;
        SweepHit hit;
        float up = 0.0f;
        if (rise + step > 0.0f) {
            up = mover.Vertical(pos, rise + step, 0.0f, hit);
            if (hit.hit && hit.distance - mover.Skin() < rise + step) flags |= CollisionFlags::Above;
        }
        const float stepUsed = std::max(0.0f, up - rise);
        // Sideways.
        if (walking && mover.Side(pos, horizontal)) flags |= CollisionFlags::Sides;
        // Down: the motion's fall plus the step taken, probing a little further for ground.
        const float fall = std::max(-motion.y, 0.0f) + stepUsed;
        const float probe = 2.0f * mover.Skin();
        // A character that stood on the ground keeps to it going down a slope or off a low ledge,
        // as long as the ground is within the step height.
        const float snap = wasGrounded && motion.y <= 0.0f ? std::max(stepOffset, 0.0f) : 0.0f;
        mover.Down(pos, fall, snap, probe, hit);
        if (hit.hit) {
            bool below = hit.normal.y >= cosLimit - 1e-4f;
            if (stepUsed > 0.0f) {
                // After a step up, a landing on an edge (the surface just past the contact does
                // not face the way the contact does) is decided by that surface: a ledge's flat
                // top is ground when it is no higher than the feet were lifted (they stand a
                // skin above the ground, as a flat landing allows too). The capsule's round
                // bottom reaches over higher edges, and taking those for ground would climb a
                // little higher at every move. A landing on a face, a ramp's, goes by its slant.
                float top = 0.0f;
                const float past = mover.SurfaceUpAt(hit.point, horizontal, top);
                if (past >= 0.0f && std::abs(past - hit.normal.y) > 1e-3f) {
                    below = past >= cosLimit - 1e-4f && top <= startY - footDepth + up + 0.01f;
                }
            }
            // Against a wall or an edge too high to climb, the sweep down meets the edge that
            // the capsule leans on; the feet still stand on the ground right under them.
            if (!below && pos.y <= startY + 1e-3f) {
                below = mover.FlatGroundUnder(pos, footDepth, cosLimit);
            }
            if (below) {
                flags |= CollisionFlags::Below;
            } else {
                steepLanding = pos.y > startY + 1e-3f;
                flags |= CollisionFlags::Sides;
            }
        }
    };

    glm::vec3 pos;
    uint32_t flags;
    bool steep;
    attempt(true, pos, flags, steep);
    // Climbing onto ground steeper than the slope limit (a step up onto a ramp) is refused.
    if (steep && walking) attempt(false, pos, flags, steep);

    flags_ = flags;
    const float dt = Time::Delta();
    velocity_ = dt > 0.0f ? (pos - start) / dt : glm::vec3(0.0f);
    const glm::vec3 offset = p->position - t->Position();  // the capsule's centre offset
    t->SetPosition(pos - offset);
    return flags_;
}

bool CharacterController::SimpleMove(const glm::vec3& speed) {
    const float dt = Time::Delta();
    const float g = World::Current() ? World::Current()->Gravity().y : -9.81f;
    fallSpeed_ = IsGrounded() ? g * dt : fallSpeed_ + g * dt;
    Move(glm::vec3(speed.x * dt, fallSpeed_ * dt, speed.z * dt));
    if (IsGrounded()) fallSpeed_ = 0.0f;
    return IsGrounded();
}

}  // namespace engine
