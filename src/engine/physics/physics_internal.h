// engine/physics — internals of the physics world: collider proxies, our contact trees and the
// Bullet dynamics world. Not for game code (it includes Bullet).
//
// Two structures hold colliders:
//   * our trees (one btDbvt per "bucket": layer × trigger × has-a-body). Every collider in the
//     world is in exactly one. Trigger pairs are found by colliding only bucket pairs that can
//     report (a trigger in one, a body in one, layers not ignored), so a packed crowd of solid
//     kinematic units never even visits its own pairs. Ray casts and sphere overlaps walk them too.
//   * Bullet's dynamics world, which holds what dynamic bodies must bounce off: dynamic bodies
//     and solid colliders. Its membership and poses are brought up to date lazily, only before a
//     step that simulates dynamic bodies or a character sweep, and for kinematic solids only
//     near those bodies; so a level without free bodies pays nothing for it, a dropped weapon
//     pays for the few units around it, and units spawned at one point are added where they
//     end up. (Measured: pushing a 300-unit crowd into Bullet every step costs about what the
//     whole step of the same scene costs in plain Bullet.)
//   * planar bodies: dynamic bodies frozen in height and rotation with a round upright shape (a
//     crowd's units). Our own solver moves them in the ground plane (planar_step.cpp); Bullet
//     has them as kinematic solids, near its free bodies only, like any kinematic body.
//   * flying triggers: dynamic bodies whose collider is a trigger (a unit dropping through a
//     hole). Nothing pushes them, so they are never in Bullet's world: their Bullet body only
//     holds the motion, and free_flight.cpp steps it as Bullet would step a body alone.
#pragma once

#include <algorithm>
#include <cmath>

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/capsule_contact.h"
#include "engine/physics/collision.h"
#include "engine/physics/geometry_internal.h"
#include "engine/physics/physics.h"

namespace engine {
class SceneObject;
class Transform;
class RigidBody;
class CharacterController;
}  // namespace engine

namespace engine::physics_detail {

enum class BodyKind : unsigned char { Static, Kinematic, Dynamic };

// The behaviours of one object that get contact calls, remembered with the version of the
// component list they came from: a contact call then costs one compare instead of a dynamic_cast
// per component. The list is rebuilt when a component was added or removed since.
struct TargetCache {
    const SceneObject* object = nullptr;
    uint64_t version = 0;     // the object's ComponentsVersion
    uint64_t anyVersion = 0;  // SceneObject::AnyComponentsVersion at the last look
    std::vector<Behaviour*> behaviours;
    const std::vector<Behaviour*>& For(SceneObject* o);
};

struct ColliderProxy {
    explicit ColliderProxy(Collider* c);
    ~ColliderProxy();

    // What pair finding and contact calls read comes first, together: those walks visit many
    // proxies once each, so every cache line of a proxy they touch counts.
    Collider* collider;
    SceneObject* owner;
    RigidBody* body = nullptr;          // attached rigid body (own object or an ancestor)
    SceneObject* bodyOwner = nullptr;   // body's object
    int slot = -1;          // index in World::slots_ while in the world
    uint32_t serial = 0;    // new for every entry into the world; pairs refer to it
    bool inWorld = false;
    bool trigger = false;
    bool primary = false;       // this collider carries `body`'s simulation
    bool character = false;
    // A dynamic body that only slides on the ground (frozen in height and rotation, round and
    // upright: a crowd's unit). Our own solver moves it; Bullet sees it only as a kinematic
    // solid, and only near its free bodies.
    bool planar = false;
    BodyKind kind = BodyKind::Static;
    bool HasBody() const { return body != nullptr || character; }
    WorldShape shape;              // pose and shape in the world
    TargetCache targets[2];        // the collider's object, the body's object

    Transform* transform;
    World* world = nullptr;

    // Membership.
    int activeIndex = -1;   // index in World::active_

    // What the collider looked like at the last poll.
    Collider::ShapeParams params;
    int layer = 0;
    glm::vec3 centre{0.0f};
    glm::vec3 scale{1.0f};
    Transform* parentSeen = nullptr;

    // Pose in the world.
    uint64_t version = 0;       // transform WorldVersion the pose was computed from
    uint64_t poseStamp = 0;     // rises with every new pose
    glm::vec3 position{0.0f};   // shape centre
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float segmentHalf = 0.0f;   // capsule: half the distance between the cap centres
    int axis = 1;               // capsule: local axis
    btDbvtNode* leaf = nullptr;
    int bucket = -1;

    // Bullet.
    std::unique_ptr<btCollisionShape> btShape;
    std::unique_ptr<btRigidBody> btBody;
    bool inBullet = false;       // in Bullet's world
    // A flying trigger whose Bullet body holds its motion and pose (stepped outside the world).
    bool flying = false;
    bool flew = false;  // flying, and moved in this step: its pose is taken back after the step
    bool bulletDirty = true;     // kind, shape or flags changed: re-add before the next use
    uint64_t bulletStamp = 0;    // poseStamp last pushed to Bullet
    uint64_t bulletStep = 0;     // World step in which it was last pushed
    // Applied rigid body settings, to notice field changes.
    float appliedMass = 0.0f, appliedDrag = 0.0f, appliedAngularDrag = 0.0f;
    bool settingsApplied = false;  // the three above are the body's (false: not yet)
    bool appliedGravity = true;
    uint32_t appliedConstraints = 0xffffffffu;
    glm::vec3 appliedGravityVector{0.0f};
    glm::vec3 stepVelocity{0.0f};  // dynamic bodies: velocity before the last step's solve
    uint64_t bulletMoveStep = 0;   // solids: the last step their Bullet pose was moved

    // Rarely read, so kept out of the hot lines above.
    bool warnedEmpty = false;  // "touches nothing" is said once per collider
    // Its pose is NaN or infinite: it is out of the trees and of Bullet's world until its pose is
    // sound again (said once when it goes bad).
    bool badPose = false;
    // It was planar: the Bullet body it gets next starts with the RigidBody's velocity.
    bool takeVelocity = false;
    int planarIndex = -1;  // in this step's planar bodies
    bool inSweep = false;  // in World::sweepOrder_
    float restTime = 0.0f;       // planar: seconds at rest so far
    uint64_t restStamp = 0;      // planar: poseStamp at the end of its last step
};

// World poses into the local space of the bodies' parents. The units of a crowd share one
// parent: its inverse is computed once, not once per unit (as SetPositionAndRotation would), and
// again only if the parent itself has moved.
class ParentSpace {
public:
    void Use(const Transform* parent);
    glm::vec3 Position(const glm::vec3& world) const {
        return glm::vec3(toParent_ * glm::vec4(world, 1.0f));
    }
    glm::quat Rotation(const glm::quat& world) const { return rotationInverse_ * world; }

private:
    const Transform* parent_ = nullptr;
    uint64_t version_ = 0;
    glm::mat4 toParent_{1.0f};
    glm::quat rotationInverse_{1.0f, 0.0f, 0.0f, 0.0f};
};

// What Bullet is to do with the proxy's body: a planar body is a kinematic solid to it.
inline BodyKind BulletKind(const ColliderProxy* p) {
    return p->planar ? BodyKind::Kinematic : p->kind;
}
// A mass the solvers can use: NaN and infinity are taken as 1, anything below 0.0001 as that.
inline float UsableMass(float m) { return std::isfinite(m) ? std::max(m, 1e-4f) : 1.0f; }
// The directions a planar body may move in: the ground plane, less its frozen axes.
glm::vec3 GroundFactor(uint32_t constraints);
// A dynamic body Bullet simulates.
inline bool BulletDynamic(const ColliderProxy* p) {
    return p->kind == BodyKind::Dynamic && !p->planar;
}
// A dynamic body with a Bullet body that nothing can push: it is stepped outside Bullet's world.
inline bool FlyingTrigger(const ColliderProxy* p) { return BulletDynamic(p) && p->trigger; }
// Our world's shortcut for integrating a free body: one that is not turning, and too slow for
// the swept test, only moves along its velocity (its basis is left exactly as it is).
inline bool MovesStraight(const btRigidBody& b, btScalar dt, bool continuous) {
    const btScalar ccd = b.getCcdSquareMotionThreshold();
    const bool swept = continuous && ccd > 0 && ccd < (b.getLinearVelocity() * dt).length2();
    return b.getAngularVelocity().isZero() && !swept;
}

// A copy of a tree at rest laid out in one array, depth first: a node's first child follows it,
// its second is `second` places on. Walked instead of the tree while the tree is unchanged.
struct PackedTree {
    struct Node {
        btDbvtVolume volume;
        int second;
        ColliderProxy* data;  // leaves only
    };
    std::vector<Node> nodes;
    void Build(const btDbvtNode* root);
    const Node* Root() const { return nodes.empty() ? nullptr : nodes.data(); }
};

class World {
public:
    // Per layer: solid or trigger, with or without a body, and planar solids apart.
    static constexpr int kBuckets = 32 * 8;

    World();
    ~World();

    static World* Current();

    // Collider membership (from Collider's life-cycle calls).
    void Add(Collider* c);
    void Remove(Collider* c);
    void Forget(Collider* c);  // the collider is being deleted
    // Rigid body life cycle: colliders on its object and below re-resolve their body.
    void RefreshBodies(RigidBody* rb);
    void ForgetBody(RigidBody* rb);

    // The step and its parts.
    void Step(float dt);
    void SyncPoses();  // fields and transforms into our trees
    void SyncOne(ColliderProxy* p);
    // Where moving things may reach, and the layers they can meet there.
    struct Region {
        glm::vec3 min, max;
        uint32_t layers = 0xffffffffu;
    };
    // Brings Bullet's world up to date where it matters: dynamic bodies, static solids, and
    // kinematic solids near an awake dynamic body that can meet their layer (or near `extra`, a
    // character's sweep). A kinematic solid far from all of them is left as it was: it cannot
    // touch anything that moves this step, and a crowd of them would otherwise be pushed into
    // Bullet every step.
    void SyncBullet(bool stepping, float dt, const Region* extra = nullptr);
    const PhysicsStepStats& Stats() const { return stats_; }

    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                 uint32_t mask, RaycastHit& hit, QueryTriggers triggers);
    int OverlapSphere(const glm::vec3& centre, float radius, std::vector<Collider*>& out,
                      uint32_t mask, QueryTriggers triggers);

    glm::vec3 Gravity() const { return gravity_; }
    void SetGravity(const glm::vec3& g);
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool LayersCollide(int a, int b) const { return (layerMask_[a] >> b) & 1u; }
    uint32_t LayersMeeting(int layer) const { return layerMask_[layer]; }

    btDiscreteDynamicsWorld& Bullet() { return *dynamics_; }
    ColliderProxy* ProxyOf(const btCollisionObject* o) const {
        return static_cast<ColliderProxy*>(o->getUserPointer());
    }
    // Whether the Bullet world should let these two touch at all.
    bool BulletPairWanted(const ColliderProxy* a, const ColliderProxy* b) const;
    bool SameBody(const ColliderProxy* a, const ColliderProxy* b) const;

    void EnsureBullet(ColliderProxy* p);  // shape and body objects exist and match the params
    // Makes the Bullet body usable now (a force added right after enabling).
    void PrepareBody(ColliderProxy* p);
    // Gravity as it applies to `p`'s body now.
    void ApplyGravity(ColliderProxy* p);
    // The Bullet shape of `p` for a query (made now if it has none yet), or null.
    const btCollisionShape* QueryShape(ColliderProxy* p);

private:
    struct Pair {
        uint64_t key;       // (lower serial << 32) | higher serial
        int slotA, slotB;   // slots of the lower and the higher serial
        uint8_t kind;       // 0 trigger, 1 collision
        int manifold;       // index into manifolds_ for collision pairs, else -1
        bool operator<(const Pair& o) const {
            return key != o.key ? key < o.key : kind < o.kind;
        }
    };

    void Poll(ColliderProxy* p);
    bool UpdatePose(ColliderProxy* p);  // true when the pose changed
    void PlaceInTree(ColliderProxy* p, const glm::vec3& displacement);
    void RemoveFromTree(ColliderProxy* p);
    void TreeChanged(int bucket);
    void ResolveBody(ColliderProxy* p);
    void ApplyBodySettings(ColliderProxy* p);
    void RemoveFromBullet(ColliderProxy* p);
    // Wakes the sleeping dynamic bodies whose bounds touch `solid`'s (as Bullet has them).
    void WakeAround(const btCollisionObject* solid);
    int BucketOf(const ColliderProxy* p) const {
        return p->layer * 8 + (p->planar ? 4 : 0) + (p->trigger ? 2 : 0) + (p->HasBody() ? 1 : 0);
    }
    // Planar bodies: whether `p` is one now, and the switch to or from one.
    bool WantsPlanar(const ColliderProxy* p) const;
    void SetPlanar(ColliderProxy* p, bool planar);
    // Moves the planar bodies for one step and notes their solid contacts.
    void StepPlanar(float dt);
    void FindPlanarContacts();
    void LeaveSweep(ColliderProxy* p);  // out of sweepOrder_
    void AddPlanarContact(ColliderProxy* a, ColliderProxy* b);  // a is planar
    glm::vec3 Sweep(ColliderProxy* p, const glm::vec3& move);  // the part of `move` it can make
    void ShareImpacts();  // after Bullet's step: free bodies that hit planar ones
    void RebuildBucketPairs();
    void RefitTrees();  // the trees whose leaves moved in place
    template <class Leaves>
    void WalkBucketPairs(const std::vector<std::pair<int, int>>& pairs, Leaves&& leaves);
    void FindTriggerPairs();
    void FindCollisionPairs();
    void SortPairs(std::vector<Pair>& v);
    void Dispatch();
    bool Alive(int slot, uint32_t serial) const;
    void CallTrigger(ColliderProxy* self, ColliderProxy* other, int which);
    void CallCollision(ColliderProxy* self, ColliderProxy* other, const Collision& c);
    void FillCollision(const Pair& p, bool forA, Collision& out) const;
    void WriteBack();  // the poses of the free bodies this step moved, to their transforms
    void TakeBulletPose(ColliderProxy* p, ParentSpace& space);  // the body's pose, to the transform
    // Steps the flying triggers (their poses are taken back with Bullet's); whether any moved.
    bool StepFlying(float dt);

    // Our trees.
    btDbvt trees_[kBuckets];
    int bucketCount_[kBuckets] = {};
    std::vector<int> liveBuckets_;         // the buckets with leaves, in ascending order
    bool bucketChanged_[kBuckets] = {};    // leaves inserted, moved or removed this step
    bool bucketRefit_[kBuckets] = {};      // leaves moved in place: refit before the next read
    bool bucketOptimized_[kBuckets] = {};  // rebuilt top-down since its last change
    int bucketRest_[kBuckets] = {};        // steps since its last change
    std::vector<std::pair<int, int>> bucketPairs_;
    std::vector<std::pair<int, int>> planarBucketPairs_;  // a planar bucket and a solid one
    PackedTree packed_[kBuckets];  // of buckets at rest, else empty
    std::vector<std::pair<const void*, const void*>> treeStack_;
    bool bucketPairsDirty_ = true;

    // Colliders.
    std::vector<ColliderProxy*> slots_;
    std::vector<int> freeSlots_;
    std::vector<ColliderProxy*> active_;
    // Colliders taken out because their object was marked for destruction. An object moved
    // out from under a dying parent before the frame ends is saved, and its colliders return.
    std::vector<Ref<Collider>> outWhileDying_;
    uint32_t nextSerial_ = 1;
    uint64_t destroyMarksAtSync_ = 0;  // Engine::DestroyMarks() when the last sync began
    int dynamicCount_ = 0;  // bodies Bullet simulates
    std::vector<ColliderProxy*> planar_, flying_;
    // This step's Bullet free bodies, and every collider with a body (what a Bullet step can
    // move): the step's passes over them skip the level's other colliders. Built by SyncPoses.
    std::vector<ColliderProxy*> bulletDynamic_, bodied_;
    // Bullet's free bodies and the flying triggers together, in the order their poses are taken
    // back: a free body nested under another is placed against its parent's pose as before.
    std::vector<ColliderProxy*> freeOrder_;

    // Contacts: this step's and the previous step's touching pairs, sorted.
    std::vector<Pair> current_, previous_, sortScratch_;
    std::vector<uint64_t> sortKeys_, sortKeysScratch_;  // packed key and index, for SortPairs
    std::vector<const btPersistentManifold*> manifolds_;
    // This step's solid contacts of planar bodies: pairs (their `manifold` is -1 - the index in
    // planarContacts_) and their one contact point, seen from the pair's lower serial.
    struct PlanarContact {
        ColliderProxy *a, *b;  // a planar; b planar or not moved by the solver
        glm::vec3 normal;      // from b towards a
        glm::vec3 point;       // on b's surface
        float separation;
        float weight = 0.0f;   // the pair's inverse mass along the normal
        float impulse = 0.0f, push = 0.0f;
    };
    std::vector<PlanarContact> planarContacts_;
    std::vector<Pair> planarPairs_;
    struct PlanarMotion {
        glm::vec3 velocity, factor, shift;
        float invMass;
    };
    std::vector<PlanarMotion> planarMotion_;
    std::vector<PlanarContact*> overlapping_, solving_;
    // The planar bodies in the order of their bounds' least x at the last step, and this step's
    // bounds in that order.
    std::vector<ColliderProxy*> sweepOrder_;
    struct SweepEntry {
        glm::vec3 min, max;
        ColliderProxy* proxy;
    };
    std::vector<SweepEntry> sweep_;
    // The sorted bounds again, one array per side, the upper ones already widened by the contact
    // offset: the sweep's inner loop reads them for every neighbour along x.
    struct SweepBounds {
        std::vector<float> minX, maxX, minY, maxY, minZ, maxZ;
    } sweepBounds_;
    struct Event {
        Pair pair;
        int which;  // 0 enter, 1 stay, 2 exit
    };
    std::vector<Event> events_;
    std::vector<Collision> collisionsA_, collisionsB_;

    uint32_t layerMask_[32];
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    PhysicsStepStats stats_;

    // Bullet.
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    CapsuleCapsuleCreateFunc capsuleCapsule_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    bool steppedBullet_ = false;
    // A body was added to Bullet's world or moved in it since Bullet's last step.
    bool bulletTouched_ = false;
    bool BulletAtRest() const;
    std::vector<Region> regions_;
    std::vector<Region> sleepers_;  // bounds of the sleeping dynamic bodies, each SyncBullet
    uint64_t stepCount_ = 0;
};

// Conversions.
inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// No NaN or infinity in it: what physics can take from a script.
inline bool IsFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

}  // namespace engine::physics_detail
