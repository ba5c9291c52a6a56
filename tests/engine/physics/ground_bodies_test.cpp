// Dynamic bodies frozen in height and rotation (a crowd's units): pushed apart on the ground,
// stopped by solids, reporting their collisions, and handed to and from the free simulation when
// their freezes change.
#include "physics_fixture.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/transform.h"

namespace physics_test {
namespace {

constexpr uint32_t kUnitFreeze =
    RigidBodyConstraints::FreezePositionY | RigidBodyConstraints::FreezeRotation;

class GroundBodiesTest : public PhysicsTest {
protected:
    // A unit as the game makes one: an upright capsule on a body frozen in height and rotation.
    SceneObject* Unit(const std::string& name, const glm::vec3& pos, int layer = 0) {
        SceneObject* u = Capsule(name, pos, 0.3f, 1.6f, false, Body::Dynamic, layer);
        u->GetComponent<RigidBody>()->constraints = kUnitFreeze;
        return u;
    }
    static float DistanceXZ(SceneObject* a, SceneObject* b) {
        glm::vec3 d = a->GetTransform()->Position() - b->GetTransform()->Position();
        d.y = 0.0f;
        return glm::length(d);
    }
};

TEST_F(GroundBodiesTest, OverlappingUnitsArePushedApartOnTheGroundWithNoSpeedLeft) {
    // Spawned nearly inside each other (clones rising in place), and a third one right on top of
    // the second: all three end up side by side at their own heights.
    SceneObject* a = Unit("A", {0, 0.8f, 0});
    SceneObject* b = Unit("B", {0.2f, 0.8f, 0.1f});
    SceneObject* c = Unit("C", {0.2f, 0.9f, 0.1f});
    Steps(20);
    for (auto [x, y] : {std::pair{a, b}, {a, c}, {b, c}}) {
        EXPECT_GE(DistanceXZ(x, y), 0.6f - 0.01f) << x->Name() << y->Name();
    }
    EXPECT_FLOAT_EQ(a->GetTransform()->Position().y, 0.8f);
    EXPECT_FLOAT_EQ(c->GetTransform()->Position().y, 0.9f);
    EXPECT_NEAR(glm::dot(b->GetTransform()->Rotation(), glm::quat(1, 0, 0, 0)), 1.0f, 1e-6f);
    for (SceneObject* u : {a, b, c}) {
        EXPECT_EQ(u->GetComponent<RigidBody>()->Velocity(), glm::vec3(0.0f)) << u->Name();
    }
    // Apart, they stay where they are; each touching pair was told once, on both sides.
    const glm::vec3 was = b->GetTransform()->Position();
    Steps(20);
    EXPECT_EQ(b->GetTransform()->Position(), was);
    EXPECT_EQ(Rec(a).Count("collide B"), 1);
    EXPECT_EQ(Rec(b).Count("collide A"), 1);
    const Collision& hit = Rec(b).lastCollision;
    ASSERT_EQ(hit.contactCount, 1);
    EXPECT_NEAR(hit.contacts[0].normal.y, 0.0f, 1e-6f);
    EXPECT_LT(hit.contacts[0].separation, 0.0f);
}

TEST_F(GroundBodiesTest, FrozenAxesAndIgnoredLayersAreKept) {
    // Frozen in x too: pushed along z only. On layers that ignore each other: not pushed at all.
    SceneObject* a = Unit("A", {0, 1, 0});
    SceneObject* b = Unit("B", {0.1f, 1, 0.1f});
    b->GetComponent<RigidBody>()->constraints |= RigidBodyConstraints::FreezePositionX;
    SceneObject* c = Unit("C", {5, 1, 0}, 3);
    SceneObject* d = Unit("D", {5.1f, 1, 0}, 4);
    Physics::IgnoreLayerCollision(3, 4, true);
    Steps(20);
    EXPECT_FLOAT_EQ(b->GetTransform()->Position().x, 0.1f);
    EXPECT_GE(DistanceXZ(a, b), 0.59f);
    EXPECT_NEAR(DistanceXZ(c, d), 0.1f, 1e-5f);
    EXPECT_EQ(Rec(c).Count("collide D"), 0);
}

TEST_F(GroundBodiesTest, AUnitRunningIntoAWallStopsAtItAndAFloorDoesNotLiftIt) {
    SceneObject* floor = Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, false);
    SceneObject* wall = Box("Wall", {0, 1, 5}, {10, 2, 1}, false);
    SceneObject* unit = Unit("Unit", {0, 0.8f, 0});  // standing on the floor's top face
    auto* rb = unit->GetComponent<RigidBody>();
    rb->SetVelocity({0, 3, 20});  // the height part is dropped at once
    EXPECT_EQ(rb->Velocity(), glm::vec3(0, 0, 20));
    Steps(30);
    const glm::vec3 p = unit->GetTransform()->Position();
    EXPECT_NEAR(p.z, 4.5f - 0.3f, 0.02f);  // against the wall's near face
    EXPECT_FLOAT_EQ(p.y, 0.8f);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_NEAR(rb->Velocity().z, 0.0f, 1e-4f);
    EXPECT_EQ(Rec(unit).Count("collide Wall"), 1);
    EXPECT_EQ(Rec(wall).Count("collide Unit"), 1);
    EXPECT_EQ(Rec(floor).Count("collide Unit"), 1);  // touching is reported, pushing is not
    EXPECT_GT(Rec(unit).lastCollision.relativeVelocity.z, 19.0f);
}

TEST_F(GroundBodiesTest, AUnitLetFallTakesItsSpeedIntoTheFallAndBack) {
    // A unit over a hole: freed in height with gravity on, as a drop does, it falls with the
    // sideways speed it had; frozen again, it slides on at the height it reached.
    SceneObject* unit = Unit("Unit", {0, 5, 0});
    auto* rb = unit->GetComponent<RigidBody>();
    rb->SetVelocity({2, 0, 0});
    Steps(5);
    EXPECT_NEAR(unit->GetTransform()->Position().x, 0.2f, 1e-4f);
    rb->constraints = RigidBodyConstraints::FreezeRotation;
    rb->useGravity = true;
    Steps(25);
    EXPECT_NEAR(rb->Velocity().x, 2.0f, 1e-3f);
    EXPECT_LT(rb->Velocity().y, -4.0f);
    const float fallen = unit->GetTransform()->Position().y;
    EXPECT_LT(fallen, 4.0f);
    rb->constraints = kUnitFreeze;
    Steps(1);
    EXPECT_NEAR(rb->Velocity().x, 2.0f, 1e-3f);
    EXPECT_EQ(rb->Velocity().y, 0.0f);
    const glm::vec3 at = unit->GetTransform()->Position();
    Steps(10);
    EXPECT_NEAR(unit->GetTransform()->Position().x, at.x + 0.4f, 1e-3f);
    EXPECT_FLOAT_EQ(unit->GetTransform()->Position().y, at.y);
}

TEST_F(GroundBodiesTest, AFreeBodyLandsOnUnitsAndTheyReportIt) {
    // A dropped weapon falls onto a tight group of units: it comes to rest on top of them, and
    // the units are not driven into the ground or apart by it.
    std::vector<SceneObject*> units;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) units.push_back(Unit("Unit", {0.6f * i, 0.8f, 0.6f * j}));
    }
    SceneObject* piece = Sphere("Piece", {0.6f, 3, 0.6f}, 0.2f, false, Body::Dynamic);
    piece->GetComponent<RigidBody>()->useGravity = true;
    Steps(100);
    EXPECT_NEAR(piece->GetTransform()->Position().y, 0.8f + 0.8f + 0.2f, 0.05f);
    EXPECT_EQ(Rec(units[4]).Count("collide Piece"), 1);
    EXPECT_EQ(Rec(piece).Count("collide Unit"), 1);
    EXPECT_NEAR(units[4]->GetTransform()->Position().x, 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(units[4]->GetTransform()->Position().y, 0.8f);
}

TEST_F(GroundBodiesTest, AFreeBodyThatHitsUnitsSharesTheImpactByMass) {
    // A heavy crate thrown into a row of units ploughs on and shoves them; a light one bounces
    // off and hardly nudges them.
    struct Case {
        float mass;
        bool ploughs;
    };
    for (const Case c : {Case{100.0f, true}, Case{0.01f, false}}) {
        SCOPED_TRACE(c.mass);
        std::vector<SceneObject*> row;
        for (float x : {-0.6f, 0.0f, 0.6f}) row.push_back(Unit("Unit", {x, 0.8f, 3}));
        SceneObject* crate = Box("Crate", {0, 0.8f, 0}, {0.5f, 0.5f, 0.5f}, false, Body::Dynamic);
        auto* rb = crate->GetComponent<RigidBody>();
        rb->mass = c.mass;
        rb->SetVelocity({0, 0, 6});
        Steps(40);
        EXPECT_EQ(Rec(row[1]).Count("collide Crate"), 1);
        const float shoved = row[1]->GetTransform()->Position().z - 3.0f;
        if (c.ploughs) {
            EXPECT_GT(rb->Velocity().z, 3.0f);
            EXPECT_GT(shoved, 0.5f);
        } else {
            EXPECT_LT(rb->Velocity().z, 0.5f);
            EXPECT_LT(shoved, 0.05f);
        }
        for (SceneObject* u : row) Destroy(u);
        Destroy(crate);
        engine.Frame(0);
    }
}

TEST_F(GroundBodiesTest, AForceAddedAsAUnitIsLetFallActsOnceOnTheFreeBody) {
    // A drop frees the unit in height in the same frame as something pushes it.
    SceneObject* unit = Unit("Unit", {0, 5, 0});
    auto* rb = unit->GetComponent<RigidBody>();
    Steps(2);
    rb->constraints = RigidBodyConstraints::FreezeRotation;
    rb->AddForce({100, 0, 0});  // 1 kg over one 0.02 s step: 2 units/s
    Steps(1);
    EXPECT_NEAR(rb->Velocity().x, 2.0f, 1e-4f);
    rb->SetVelocity({0, 0, 0});
    Steps(5);
    rb->constraints = kUnitFreeze;  // back on the ground: nothing of the force was kept
    Steps(1);
    EXPECT_EQ(rb->Velocity(), glm::vec3(0.0f));
}

TEST_F(GroundBodiesTest, AUnitCaughtInsideASolidLeavesByASide) {
    // Deep enough inside that the nearest face is the box's bottom, which it cannot move through.
    struct Case {
        const char* what;
        glm::vec3 box, size;
        float yaw;  // degrees about the vertical
        glm::vec3 unit;
    };
    const Case cases[] = {
        {"a pillar", {0, 1, 2}, {3, 2, 2}, 0.0f, {0, 0.8f, 1.6f}},
        {"a crate turned 45 degrees", {10, 1, 0}, {2, 2, 2}, 45.0f, {10.2f, 0.8f, 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* box = Box("Solid", c.box, c.size, false);
        box->GetTransform()->SetRotation(glm::angleAxis(glm::radians(c.yaw), glm::vec3(0, 1, 0)));
        SceneObject* unit = Unit("Unit", c.unit);
        Steps(30);
        const glm::vec3 at = unit->GetTransform()->Position();
        EXPECT_FLOAT_EQ(at.y, c.unit.y);
        for (Collider* hit : Physics::OverlapSphere(at, 0.25f)) {
            EXPECT_NE(hit->Owner(), box) << "still inside at " << at.x << ", " << at.z;
        }
    }
}

TEST_F(GroundBodiesTest, AFastUnitStopsAtAThinWallAndReportsTheImpact) {
    for (const float speed : {10.0f, 30.0f, 60.0f}) {
        SCOPED_TRACE(speed);
        SceneObject* wall = Box("Wall", {0, 1, 2}, {10, 2, 0.2f}, false);
        SceneObject* unit = Unit("Unit", {0, 0.8f, 0});
        unit->GetComponent<RigidBody>()->SetVelocity({0, 0, speed});
        Steps(30);
        EXPECT_NEAR(unit->GetTransform()->Position().z, 1.9f - 0.3f, 0.02f);
        EXPECT_EQ(Rec(unit).Count("collide Wall"), 1);
        EXPECT_GT(Rec(unit).lastCollision.relativeVelocity.z, 0.9f * speed);
        Destroy(wall);
        Destroy(unit);
        engine.Frame(0);
    }
}

TEST_F(GroundBodiesTest, AUnitAtRestSleepsAndWakesWhenMovedOrPushed) {
    SceneObject* unit = Unit("Unit", {0, 0.8f, 0});
    auto* rb = unit->GetComponent<RigidBody>();
    Steps(90);  // under two seconds
    EXPECT_FALSE(rb->IsSleeping());
    Steps(20);
    EXPECT_TRUE(rb->IsSleeping());
    rb->SetVelocity({1, 0, 0});
    Steps(5);
    EXPECT_FALSE(rb->IsSleeping());
    EXPECT_NEAR(unit->GetTransform()->Position().x, 0.1f, 1e-4f);
    rb->Sleep();
    EXPECT_EQ(rb->Velocity(), glm::vec3(0.0f));
    Unit("Pusher", unit->GetTransform()->Position() + glm::vec3(0.2f, 0, 0));
    Steps(1);
    EXPECT_FALSE(rb->IsSleeping());
}

TEST_F(GroundBodiesTest, AHeapSpawnedAtOnePointSpreadsIntoADisc) {
    std::vector<SceneObject*> units;
    for (int i = 0; i < 100; ++i) units.push_back(Unit("Unit", {0, 0.8f, 0}));
    Steps(100);
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (SceneObject* u : units) {
        const glm::vec3 p = u->GetTransform()->Position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
        lo = glm::min(lo, glm::vec2(p.x, p.z));
        hi = glm::max(hi, glm::vec2(p.x, p.z));
    }
    const glm::vec2 extent = hi - lo;
    EXPECT_GT(std::min(extent.x, extent.y), 3.0f);  // not strung out along one line
    EXPECT_LT(std::max(extent.x, extent.y), 20.0f);
}

TEST_F(GroundBodiesTest, AFreeBodyKeepsNoSpeedFromUnitsThatCannotGiveWay) {
    // A crate resting on units (they cannot move down), and one thrown at a unit frozen across
    // its path: both stop and read no speed, so they do not leave with one when the units go.
    std::vector<SceneObject*> units;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) units.push_back(Unit("Unit", {0.6f * i, 0.8f, 0.6f * j}));
    }
    SceneObject* crate = Box("Crate", {0.6f, 2.0f, 0.6f}, {1.4f, 0.4f, 1.4f}, false, Body::Dynamic);
    auto* rb = crate->GetComponent<RigidBody>();
    rb->mass = 100.0f;
    rb->useGravity = true;
    SceneObject* post = Unit("Post", {3, 0.8f, 5});
    post->GetComponent<RigidBody>()->constraints |= RigidBodyConstraints::FreezePositionX;
    SceneObject* box = Box("Box", {0, 0.8f, 5}, {0.5f, 0.5f, 0.5f}, false, Body::Dynamic);
    box->GetComponent<RigidBody>()->mass = 100.0f;
    box->GetComponent<RigidBody>()->SetVelocity({6, 0, 0});
    Steps(100);
    EXPECT_NEAR(crate->GetTransform()->Position().y, 1.8f, 0.05f);
    EXPECT_GT(rb->Velocity().y, -1.0f);
    EXPECT_FLOAT_EQ(post->GetTransform()->Position().x, 3.0f);
    EXPECT_LT(box->GetTransform()->Position().x, 3.0f - 0.55f + 0.05f);
    EXPECT_LT(box->GetComponent<RigidBody>()->Velocity().x, 0.5f);
}

TEST_F(GroundBodiesTest, AUnitMovedIntoARestingPieceIsNotKnockedBack) {
    // The formation drives it: the piece is pushed on, the unit keeps no speed backwards.
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, false);
    SceneObject* piece = Sphere("Piece", {0, 0.2f, 2}, 0.2f, false, Body::Dynamic);
    piece->GetComponent<RigidBody>()->useGravity = true;
    SceneObject* unit = Unit("Unit", {0, 0.81f, 0});
    Steps(20);
    for (int i = 0; i < 40; ++i) {
        unit->GetTransform()->SetPosition(unit->GetTransform()->Position() + glm::vec3(0, 0, 0.1f));
        Steps(1);
    }
    EXPECT_GT(unit->GetComponent<RigidBody>()->Velocity().z, -0.05f);
    EXPECT_GT(piece->GetComponent<RigidBody>()->Velocity().z, 2.0f);
}

TEST_F(GroundBodiesTest, EdgesAndSeamsUnderAndBesideAUnitDoNotCatchOrFlingIt) {
    // A unit sunk 1 cm into a floor, its axis just past the floor's side edge: pushed by about
    // the overlap at most, not metres.
    SceneObject* floor = Box("Floor", {0, -0.5f, 0}, {4, 1, 4}, false);
    SceneObject* sunk = Unit("Sunk", {2.001f, 0.79f, 0});
    Steps(1);
    EXPECT_LT(std::abs(sunk->GetTransform()->Position().x - 2.001f), 0.35f);
    Destroy(floor);
    Destroy(sunk);
    engine.Frame(0);
    // Running over a floor of tiles, and fast along a wall of boxes it touches or presses into:
    // no stop at the seams, no kick off the wall.
    for (int i = 0; i < 20; ++i) {
        Box("Tile", {0, -0.5f, i * 2.0f}, {4, 1, 2}, false);
        Box("Wall", {10 + i * 2.0f, 1, 1.0f}, {2, 2, 1}, false);
    }
    struct Case {
        const char* what;
        glm::vec3 start, velocity;
        float distance;  // along the motion, after 30 steps
    };
    const Case cases[] = {
        {"over the tiles, slowly", {0, 0.79f, 0.2f}, {0, 0, 3}, 1.8f},
        {"over the tiles, fast", {0, 0.8f, 0.2f}, {0, 0, 40}, 24.0f},
        {"along the wall, touching", {9.5f, 0.8f, 0.2f}, {30, 0, 0.5f}, 18.0f},
        {"along the wall, 3 mm in", {9.5f, 0.8f, 0.203f}, {30, 0, 0.5f}, 18.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* unit = Unit("Unit", c.start);
        unit->GetComponent<RigidBody>()->SetVelocity(c.velocity);
        Steps(30);
        const glm::vec3 moved = unit->GetTransform()->Position() - c.start;
        EXPECT_GT(glm::dot(moved, glm::normalize(c.velocity)), 0.95f * c.distance);
        if (c.velocity.x > 0.0f) {
            EXPECT_LT(unit->GetTransform()->Position().z, 0.21f);    // not through the wall
            EXPECT_GT(unit->GetTransform()->Position().z, 0.19f);  // nor kicked off it
        }
        Destroy(unit);
        engine.Frame(0);
    }
}

TEST_F(GroundBodiesTest, ASlowUnitPushingASleeperWakesItAndBothGoOn) {
    SceneObject* sleeper = Unit("Sleeper", {1.0f, 0.8f, 0});
    SceneObject* pusher = Unit("Pusher", {0, 0.8f, 0});
    Steps(110);
    ASSERT_TRUE(sleeper->GetComponent<RigidBody>()->IsSleeping());
    pusher->GetComponent<RigidBody>()->SetVelocity({0.5f, 0, 0});
    Steps(100);
    EXPECT_GT(sleeper->GetTransform()->Position().x, 1.2f);
}

TEST_F(GroundBodiesTest, AForceAddedJustBeforeTurningKinematicIsDropped) {
    SceneObject* unit = Unit("Unit", {0, 5, 0});
    auto* rb = unit->GetComponent<RigidBody>();
    Steps(1);
    rb->AddForce({100, 0, 0});
    rb->isKinematic = true;
    Steps(1);
    rb->isKinematic = false;
    Steps(1);
    EXPECT_EQ(rb->Velocity(), glm::vec3(0.0f));
}

TEST_F(GroundBodiesTest, SweepsAndRaysSeeASolidResizedWhileNoFreeBodyIsNear) {
    // A free body brought the wall into Bullet's world and left; the wall then grew.
    SceneObject* wall = Box("Wall", {0, 1, 3}, {1, 2, 0.1f}, false);
    SceneObject* ball = Sphere("Ball", {0, 0.8f, 2}, 0.3f, false, Body::Dynamic);
    Steps(3);
    Destroy(ball);
    engine.Frame(0);
    Steps(2);
    wall->GetComponent<BoxCollider>()->size = {20, 2, 0.1f};
    Steps(1);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({5, 1, 0}, {0, 0, 1}, 10, Physics::kAllLayers, hit));
    SceneObject* unit = Unit("Unit", {5, 0.8f, 0});
    unit->GetComponent<RigidBody>()->SetVelocity({0, 0, 50});
    Steps(10);
    EXPECT_LT(unit->GetTransform()->Position().z, 3.0f);
}

TEST_F(GroundBodiesTest, UnitsRunningAsABlockAreFoundWhereTheyAre) {
    // A crowd moves its units by moving their parent: queries and triggers along the way must
    // find them at their new places, step after step.
    SceneObject* crowd = SceneObject::Create("Crowd");
    std::vector<SceneObject*> units;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            SceneObject* u = Unit("Unit", {0.7f * i - 1.4f, 0.8f, 0.7f * j});
            u->GetTransform()->SetParent(crowd->GetTransform(), true);
            units.push_back(u);
        }
    }
    Box("Gate", {0, 1, 40}, {6, 2, 0.5f}, true);
    for (int s = 0; s < 150; ++s) {
        crowd->GetTransform()->SetPosition({0, 0, 0.4f * (s + 1)});
        Steps(1);
        if (s % 25 != 24) continue;
        SceneObject* probe = units[static_cast<size_t>(s) % units.size()];
        const glm::vec3 at = probe->GetTransform()->Position();
        bool found = false;
        for (Collider* c : Physics::OverlapSphere(at, 0.1f)) found = found || c->Owner() == probe;
        EXPECT_TRUE(found) << "step " << s;
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(at + glm::vec3(0, 5, 0), {0, -1, 0}, 10, Physics::kAllLayers,
                                     hit, QueryTriggers::Ignore));
        EXPECT_EQ(hit.collider->Owner(), probe) << "step " << s;
    }
    for (SceneObject* u : units) EXPECT_EQ(Rec(u).Count("enter Gate"), 1);
}

}  // namespace
}  // namespace physics_test
