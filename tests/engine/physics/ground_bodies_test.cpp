// Dynamic bodies frozen in height and rotation (a crowd's units): pushed apart on the ground,
// stopped by solids, reporting their collisions, and handed to and from the free simulation when
// their freezes change.
#include "physics_fixture.h"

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

}  // namespace
}  // namespace physics_test
