// Contact calls: which pairs report, the enter / stay / exit sequence, and contacts that end
// because an object goes away in the middle of them.
#include "physics_fixture.h"

#include "engine/assets/engine_components.h"
#include "engine/assets/template.h"
#include "engine/core/time.h"

namespace physics_test {
namespace {

enum class Shape { Box, Sphere, Capsule };

struct PairCase {
    const char* name;
    Shape moverShape;
    bool moverTrigger;
    Body moverBody;
    Shape targetShape;
    bool targetTrigger;
    Body targetBody;
    const char* expected;  // folded pattern on both sides ("" = no calls)
};

class PairTable : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {
protected:
    SceneObject* Make(const std::string& name, Shape s, bool trigger, Body body, glm::vec3 pos) {
        switch (s) {
            case Shape::Box: return Box(name, pos, {1, 1, 1}, trigger, body);
            case Shape::Sphere: return Sphere(name, pos, 0.5f, trigger, body);
            case Shape::Capsule: return Capsule(name, pos, 0.3f, 1.6f, trigger, body);
        }
        return nullptr;
    }
};

// The mover passes straight through the target, moved by its transform, 0.25 units a step.
TEST_P(PairTable, ReportsAsAGeneralPurposeEngineDoes) {
    const PairCase& c = GetParam();
    SceneObject* target = Make("T", c.targetShape, c.targetTrigger, c.targetBody, {0, 0, 0});
    SceneObject* mover = Make("M", c.moverShape, c.moverTrigger, c.moverBody, {0, 0, -3});
    for (int i = 0; i < 24; ++i) {
        mover->GetTransform()->SetPosition({0, 0, -3 + 0.25f * (i + 1)});
        Steps(1);
    }
    const std::string expectedOnMover =
        std::string(c.expected).empty() ? "" : [&] {
            std::string s = c.expected;
            for (size_t p; (p = s.find(" X")) != std::string::npos;) s.replace(p, 2, " T");
            return s;
        }();
    const std::string expectedOnTarget =
        std::string(c.expected).empty() ? "" : [&] {
            std::string s = c.expected;
            for (size_t p; (p = s.find(" X")) != std::string::npos;) s.replace(p, 2, " M");
            return s;
        }();
    EXPECT_EQ(Rec(mover).Pattern(), expectedOnMover);
    EXPECT_EQ(Rec(target).Pattern(), expectedOnTarget);
    if (!std::string(c.expected).empty()) {
        EXPECT_EQ(Rec(mover).Count("enter T"), 1);
        EXPECT_EQ(Rec(mover).Count("exit T"), 1);
        EXPECT_GE(Rec(mover).Count("stay T"), 3);
    }
}

const char* kTriggerSequence = "enter X, stay X, exit X";

INSTANTIATE_TEST_SUITE_P(
    Pairs, PairTable,
    ::testing::Values(
        PairCase{"StaticTriggerVsKinematicSolid", Shape::Capsule, false, Body::Kinematic, Shape::Box,
                 true, Body::None, kTriggerSequence},
        PairCase{"StaticTriggerVsKinematicTrigger", Shape::Sphere, true, Body::Kinematic,
                 Shape::Sphere, true, Body::None, kTriggerSequence},
        PairCase{"KinematicTriggerVsKinematicTrigger", Shape::Capsule, true, Body::Kinematic,
                 Shape::Capsule, true, Body::Kinematic, kTriggerSequence},
        PairCase{"KinematicTriggerVsStaticSolid", Shape::Capsule, true, Body::Kinematic, Shape::Box,
                 false, Body::None, kTriggerSequence},
        PairCase{"DynamicSolidVsStaticTrigger", Shape::Sphere, false, Body::Dynamic, Shape::Box,
                 true, Body::None, kTriggerSequence},
        PairCase{"KinematicVsStaticSolid", Shape::Capsule, false, Body::Kinematic, Shape::Box,
                 false, Body::None, ""},
        PairCase{"KinematicVsKinematicSolid", Shape::Capsule, false, Body::Kinematic,
                 Shape::Capsule, false, Body::Kinematic, ""},
        PairCase{"StaticTriggerVsStaticSolidMovedByTransform", Shape::Sphere, false, Body::None,
                 Shape::Box, true, Body::None, ""},
        PairCase{"TwoStaticTriggers", Shape::Box, true, Body::None, Shape::Box, true, Body::None,
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A rotated box: its bounds overlap the sphere long before its faces do.
TEST_F(PhysicsTest, TriggerShapesAreExactNotBounds) {
    SceneObject* box = Box("Gate", {0, 0, 0}, {2, 2, 2}, true);
    box->GetTransform()->SetEulerAngles({0, 45, 0});
    SceneObject* unit = Sphere("Unit", {1.3f, 0, 1.3f}, 0.2f, false, Body::Kinematic);
    Steps(1);
    EXPECT_EQ(Rec(unit).Pattern(), "");  // inside the bounds, 0.84 from the nearest face
    unit->GetTransform()->SetPosition({0.75f, 0, 0.75f});
    Steps(1);
    EXPECT_EQ(Rec(unit).Pattern(), "enter Gate");
}

TEST_F(PhysicsTest, IgnoredLayersDoNotReport) {
    Physics::IgnoreLayerCollision(3, 8);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 3));
    SceneObject* gate = Box("Gate", {0, 0, 0}, {2, 2, 2}, true, Body::None, 3);
    SceneObject* unit = Capsule("Unit", {0, 0, 0}, 0.3f, 1.6f, false, Body::Kinematic, 8);
    Steps(2);
    EXPECT_EQ(Rec(unit).Pattern(), "");
    // Switching the pair back on starts the contact; moving the unit to another layer works too.
    Physics::IgnoreLayerCollision(3, 8, false);
    Steps(1);
    EXPECT_EQ(Rec(unit).Pattern(), "enter Gate");
    // Both colliders stay in the world, so the pair's end is an ordinary exit.
    Physics::IgnoreLayerCollision(3, 9);
    unit->SetLayer(9);
    Steps(2);
    EXPECT_EQ(Rec(gate).Pattern(), "enter Unit, exit Unit");
}

// Ways a contact ends early: none of them calls exit, on either side, and nothing follows.
struct EndCase {
    const char* name;
    std::function<void(SceneObject* unit)> end;
    std::function<void(SceneObject* unit)> restore;  // null: cannot come back
};

class EndTable : public PhysicsTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTable, EndsWithoutFurtherCalls) {
    const EndCase& c = GetParam();
    SceneObject* gate = Box("Gate", {0, 0, 0}, {2, 2, 2}, true);
    SceneObject* unit = Capsule("Unit", {0, 0, 0}, 0.3f, 1.6f, false, Body::Kinematic);
    Steps(3);
    EXPECT_EQ(Rec(gate).Pattern(), "enter Unit, stay Unit");
    c.end(unit);
    const size_t gateCalls = Rec(gate).log.size();
    const size_t unitCalls = Rec(unit).log.size();
    Steps(3);
    EXPECT_EQ(Rec(gate).log.size(), gateCalls);
    EXPECT_EQ(Rec(unit).log.size(), unitCalls);
    if (c.restore) {
        // Back in the world while still inside: a fresh contact begins.
        c.restore(unit);
        Steps(2);
        EXPECT_EQ(Rec(gate).Pattern(), "enter Unit, stay Unit, enter Unit, stay Unit");
    } else {
        engine.Frame(0.0f);  // the destroy is carried out at the frame's end
        Steps(2);
        EXPECT_EQ(Rec(gate).log.size(), gateCalls);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndTable,
    ::testing::Values(
        EndCase{"ObjectDeactivated", [](SceneObject* u) { u->SetActive(false); },
                [](SceneObject* u) { u->SetActive(true); }},
        EndCase{"ParentDeactivated",
                [](SceneObject* u) {
                    SceneObject* parent = SceneObject::Create("Crowd");
                    u->GetTransform()->SetParent(parent->GetTransform());
                    parent->SetActive(false);
                },
                [](SceneObject* u) { u->GetTransform()->Parent()->Owner()->SetActive(true); }},
        EndCase{"ColliderDisabled",
                [](SceneObject* u) { u->GetComponent<Collider>()->SetEnabled(false); },
                [](SceneObject* u) { u->GetComponent<Collider>()->SetEnabled(true); }},
        EndCase{"ObjectDestroyed", [](SceneObject* u) { Destroy(u); }, nullptr},
        EndCase{"ColliderDestroyed", [](SceneObject* u) { Destroy(u->GetComponent<Collider>()); },
                nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A trigger that kills whatever enters it, the way a trap does: two units entering in the same
// step both get their calls and die; nothing is called for them afterwards.
TEST_F(PhysicsTest, DestroyingTheOtherInsideAContactCall) {
    SceneObject* a = Capsule("A", {0, 0, -3}, 0.3f, 1.6f, false, Body::Kinematic);
    SceneObject* b = Capsule("B", {0.5f, 0, -3}, 0.3f, 1.6f, false, Body::Kinematic);
    SceneObject* trap = Box("Trap", {0, 0, 0}, {3, 2, 1}, true);
    Rec(trap).onEnter = [](Collider& other) { Destroy(other.Owner()); };
    Steps(1);
    a->GetTransform()->SetPosition({0, 0, 0});
    b->GetTransform()->SetPosition({0.5f, 0, 0});
    Steps(1);
    EXPECT_EQ(Rec(a).Pattern(), "enter Trap");
    EXPECT_EQ(Rec(b).Pattern(), "enter Trap");
    EXPECT_EQ(Rec(trap).Pattern(), "enter A, enter B");
    Steps(2);
    engine.Frame(0.0f);
    Steps(2);
    EXPECT_EQ(Rec(trap).Pattern(), "enter A, enter B");
}

// A child taken out from under a parent that is being destroyed lives on (as a weapon taken
// off a dying holder would), and so do its contacts, though a step ran while it was marked.
TEST_F(PhysicsTest, AChildSavedFromADyingParentKeepsItsContacts) {
    SceneObject* holder = Box("Holder", {0, 0, -5}, {1, 1, 1}, false);
    SceneObject* piece = Sphere("Piece", {0, 0, -5}, 0.2f, false, Body::Kinematic);
    piece->GetTransform()->SetParent(holder->GetTransform());
    SceneObject* zone = Box("Zone", {0, 0, 0}, {3, 2, 1}, true);
    Steps(1);
    Destroy(holder);
    Steps(1);  // the piece is out of the world while it is marked
    piece->GetTransform()->SetParent(nullptr);
    piece->GetTransform()->SetPosition({0, 0, 0});
    Steps(1);
    EXPECT_EQ(Rec(zone).Pattern(), "enter Piece");
    engine.Frame(0.0f);  // the holder goes; the piece stays
    Steps(1);
    EXPECT_EQ(Rec(zone).Pattern(), "enter Piece, stay Piece");
    EXPECT_TRUE(piece->GetComponent<Collider>()->InWorld());
}

// The first unit's call destroys the trigger itself: the trigger's own call for that pair and
// every later pair with it are skipped.
TEST_F(PhysicsTest, DestroyingTheTriggerInsideAContactCall) {
    SceneObject* a = Capsule("A", {0, 0, 0}, 0.3f, 1.6f, false, Body::Kinematic);
    SceneObject* b = Capsule("B", {0.5f, 0, 0}, 0.3f, 1.6f, false, Body::Kinematic);
    SceneObject* gate = Box("Gate", {0, 0, 0}, {3, 2, 1}, true);
    Rec(a).onEnter = [](Collider& other) { Destroy(other.Owner()); };
    Steps(1);
    EXPECT_EQ(Rec(a).Pattern(), "enter Gate");
    EXPECT_EQ(Rec(b).Pattern(), "");
    EXPECT_EQ(Rec(gate).Pattern(), "");
    engine.Frame(0.0f);
    Steps(2);
    EXPECT_EQ(Rec(b).Pattern(), "");
}

// A unit that deactivates itself in its own call (a unit dying on an enemy): the other side is
// not called for that pair.
TEST_F(PhysicsTest, DeactivatingSelfInsideAContactCall) {
    SceneObject* player = Capsule("Player", {0, 0, 0}, 0.3f, 1.6f, false, Body::Kinematic);
    SceneObject* enemy = Capsule("Enemy", {0.4f, 0, 0}, 0.3f, 1.6f, true, Body::Kinematic);
    Rec(player).onEnter = [player](Collider&) { player->SetActive(false); };
    Steps(3);
    EXPECT_EQ(Rec(player).Pattern(), "enter Enemy");
    EXPECT_EQ(Rec(enemy).Pattern(), "");
}

TEST_F(PhysicsTest, SizeTriggerFlagAndLayerChangesApplyAtTheNextStep) {
    SceneObject* pad = Box("Pad", {0, 0, 0}, {1, 1, 1}, false);
    SceneObject* unit = Capsule("Unit", {0, 0, 1.5f}, 0.3f, 1.6f, false, Body::Kinematic);
    Steps(2);
    EXPECT_EQ(Rec(unit).Pattern(), "");
    pad->GetComponent<BoxCollider>()->size = {1, 1, 3};  // now reaches the unit, still solid
    Steps(1);
    EXPECT_EQ(Rec(unit).Pattern(), "");
    pad->GetComponent<BoxCollider>()->isTrigger = true;
    Steps(2);
    EXPECT_EQ(Rec(unit).Pattern(), "enter Pad, stay Pad");
    pad->GetComponent<BoxCollider>()->center = {0, 0, -2};  // moved away from the unit
    Steps(1);
    EXPECT_EQ(Rec(unit).Pattern(), "enter Pad, stay Pad, exit Pad");
}

// Two dynamic bodies and a static floor: collision enter once per pair, on both sides, with the
// contact's details; a kinematic body under a trigger child reports through the child.
TEST_F(PhysicsTest, CollisionEnterForSolidPairsWithADynamicBody) {
    SceneObject* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10}, false);
    SceneObject* ball = Sphere("Ball", {0, 2, 0}, 0.5f, false, Body::Dynamic);
    ball->GetComponent<RigidBody>()->useGravity = true;
    for (int i = 0; i < 60; ++i) Steps(1);
    EXPECT_EQ(Rec(ball).Pattern(), "collide Floor");
    EXPECT_EQ(Rec(ball).Count("collide Floor"), 1);
    EXPECT_EQ(Rec(floor).Pattern(), "collide Ball");
    const Collision& c = Rec(ball).lastCollision;
    EXPECT_EQ(c.object, floor);
    ASSERT_GE(c.contactCount, 1);
    EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f);  // from the floor towards the ball
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.05f);
    EXPECT_LT(c.relativeVelocity.y, -3.0f);  // it was falling onto the floor
    EXPECT_NEAR(Rec(floor).lastCollision.contacts[0].normal.y, -1.0f, 1e-3f);
}

// Capsules meet capsules where their segments come closest: two upright ones side by side are
// pushed apart sideways at the middle of their common height, not at an end and not upwards.
TEST_F(PhysicsTest, CapsulesPushEachOtherWhereTheirSegmentsComeClosest) {
    struct Case {
        const char* what;
        glm::vec3 unitPos;
        int unitDirection;        // the unit capsule's axis; the post stands upright
        glm::vec3 normal;         // from the post towards the unit
        bool eitherWay;           // no side is nearer: the normal's sign is free
        float pointY;             // height of the contact on the post
        float separation;
    };
    // Post: radius 0.3, height 2 (segment from y -0.7 to 0.7). Unit: radius 0.3, height 1.6
    // (segment 1.0 long).
    const Case cases[] = {
        {"side by side", {0.5f, 0, 0}, 1, {1, 0, 0}, false, 0.0f, -0.1f},
        {"side by side, the unit higher", {0, 0.6f, -0.5f}, 1, {0, 0, -1}, false, 0.4f, -0.1f},
        {"lying across the top", {0, 1.2f, 0}, 0, {0, 1, 0}, false, 1.0f, -0.1f},
        {"axes crossing: out square to both", {0, 0, 0}, 2, {1, 0, 0}, true, 0.0f, -0.6f},
    };
    for (const Case& k : cases) {
        SceneObject* post = Capsule("Post", {0, 0, 0}, 0.3f, 2.0f, false, Body::Kinematic);
        SceneObject* unit = Capsule("Unit", k.unitPos, 0.3f, 1.6f, false, Body::Dynamic);
        unit->GetComponent<CapsuleCollider>()->direction = k.unitDirection;
        Steps(1);
        const Collision& c = Rec(unit).lastCollision;
        ASSERT_GE(c.contactCount, 1) << k.what;
        EXPECT_EQ(c.object, post) << k.what;
        const ContactPoint& p = c.contacts[0];
        const bool flipped = k.eitherWay && glm::dot(p.normal, k.normal) < 0;
        const glm::vec3 normal = flipped ? -k.normal : k.normal;
        EXPECT_NEAR(glm::distance(p.normal, normal), 0.0f, 1e-3f) << k.what;
        EXPECT_NEAR(p.point.y, k.pointY, 1e-3f) << k.what;
        EXPECT_NEAR(p.separation, k.separation, 1e-3f) << k.what;
        Steps(10);
        const glm::vec3 moved = unit->GetTransform()->Position() - k.unitPos;
        EXPECT_GT(glm::dot(moved, normal), 0.05f) << k.what << ": pushed out";
        EXPECT_NEAR(glm::length(moved - normal * glm::dot(moved, normal)), 0.0f, 0.02f)
            << k.what << ": along the normal only";
        Destroy(post);
        Destroy(unit);
        Steps(1);
    }
}

TEST_F(PhysicsTest, ChildColliderReportsToItsBodysObjectToo) {
    SceneObject* unit = Object("Unit", {0, 0, -3}, Body::Kinematic);
    SceneObject* part = SceneObject::Create("Part", unit->GetTransform());
    part->AddComponent<Recorder>()->step = &step;
    part->AddComponent<SphereCollider>()->radius = 0.3f;
    SceneObject* gate = Box("Gate", {0, 0, 0}, {2, 2, 2}, true);
    EXPECT_EQ(part->GetComponent<Collider>()->AttachedRigidBody(), unit->GetComponent<RigidBody>());
    unit->GetTransform()->SetPosition({0, 0, 0});
    Steps(1);
    EXPECT_EQ(Rec(part).Pattern(), "enter Gate");
    EXPECT_EQ(Rec(unit).Pattern(), "enter Gate");
    EXPECT_EQ(Rec(gate).Pattern(), "enter Part");
}

// Through the engine's frame: steps follow the fixed step and the time scale.
TEST_F(PhysicsTest, StepsFollowTheEnginesFixedStepAndTimeScale) {
    Box("Gate", {0, 0, 0}, {2, 2, 2}, true);
    SceneObject* unit = Capsule("Unit", {0, 0, 0}, 0.3f, 1.6f, false, Body::Kinematic);
    engine.Frame(0.1f);  // 5 steps of 0.02
    EXPECT_EQ(engine.LastFrameStats().physicsSteps, 5);
    EXPECT_EQ(Rec(unit).Count("enter Gate") + Rec(unit).Count("stay Gate"), 5);
    Time::SetScale(0.0f);
    engine.Frame(0.1f);
    EXPECT_EQ(Rec(unit).log.size(), 5u);
    Time::SetScale(1.0f);
    Time::SetFixedStep(0.05f);
    engine.Frame(0.1f);
    EXPECT_EQ(Rec(unit).log.size(), 7u);
}

// A template names the physics components and their fields.
TEST_F(PhysicsTest, TemplatesBuildWorkingColliders) {
    RegisterEngineComponents();
    std::vector<std::string> errors;
    auto t = Template::Parse("test/gate", R"({
        "name": "Gate", "layer": 3,
        "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1],
                          "center": [0, 1, 0] } ],
        "children": [ { "name": "Unit", "position": [1.5, 0.5, 0], "components": [
            { "type": "CapsuleCollider", "radius": 0.3, "height": 1.6 },
            { "type": "RigidBody", "isKinematic": true, "useGravity": false, "constraints": 126 } ] } ]
    })",
                              &errors);
    ASSERT_TRUE(t) << (errors.empty() ? "" : errors.front());
    EXPECT_TRUE(errors.empty()) << errors.front();
    SceneObject* gate = Instantiate(t.get());
    ASSERT_TRUE(gate);
    gate->AddComponent<Recorder>()->step = &step;
    auto* box = gate->GetComponent<BoxCollider>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->size, glm::vec3(4, 2, 1));
    EXPECT_EQ(gate->GetTransform()->Find("Unit")->Owner()->GetComponent<RigidBody>()->constraints,
              RigidBodyConstraints::FreezeAll);
    Steps(1);
    EXPECT_EQ(Rec(gate).Pattern(), "enter Unit");

    auto bad = Template::Parse("test/bad", R"({ "components": [
        { "type": "SphereCollider", "radius": "big", "colour": 3 } ] })",
                               &errors);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("colour"), std::string::npos) << errors.front();
}

}  // namespace
}  // namespace physics_test
