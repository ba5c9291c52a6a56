// Rigid bodies: gravity, freezes, forces and impulses, following transforms, sleeping.
#include "physics_fixture.h"

#include <functional>
#include <vector>

#include "engine/core/transform.h"

namespace physics_test {
namespace {

TEST_F(PhysicsTest, GravityPullsADynamicBodyAndCanBeSwitchedOff) {
    SceneObject* ball = Sphere("Ball", {0, 10, 0}, 0.5f, false, Body::Dynamic);
    SceneObject* still = Sphere("Still", {5, 10, 0}, 0.5f, false, Body::Dynamic);
    ball->GetComponent<RigidBody>()->useGravity = true;
    Steps(50);  // one second
    // Free fall: 0.5 g t² = 4.9, plus the half-step bias of a semi-implicit integrator.
    EXPECT_NEAR(ball->GetTransform()->Position().y, 10.0f - 4.9f, 0.15f);
    EXPECT_NEAR(ball->GetComponent<RigidBody>()->Velocity().y, -9.81f, 0.05f);
    EXPECT_FLOAT_EQ(still->GetTransform()->Position().y, 10.0f);
    // Gravity on at run time, and a changed gravity applies to bodies already in the world.
    still->GetComponent<RigidBody>()->useGravity = true;
    Physics::SetGravity({0, -1, 0});
    Steps(50);
    EXPECT_NEAR(still->GetComponent<RigidBody>()->Velocity().y, -1.0f, 0.02f);
}

TEST_F(PhysicsTest, MassesAtOrBelowZeroFallAsTheLightestBody) {
    float x = 0;
    for (const float mass : {0.0f, -1.0f, -2.0f}) {
        SceneObject* ball = Sphere("Ball", {x, 5, 0}, 0.3f, false, Body::Dynamic);
        x += 3;
        auto* rb = ball->GetComponent<RigidBody>();
        rb->mass = mass;
        rb->useGravity = true;
        Steps(25);
        EXPECT_LT(ball->GetTransform()->Position().y, 4.0f) << mass;
    }
}

TEST_F(PhysicsTest, FrozenXZBodyFallsStraightDown) {
    SceneObject* unit = Capsule("Unit", {2, 5, 3}, 0.3f, 1.6f, true, Body::Dynamic);
    auto* rb = unit->GetComponent<RigidBody>();
    rb->useGravity = true;
    rb->constraints = RigidBodyConstraints::FreezePositionX | RigidBodyConstraints::FreezePositionZ |
                      RigidBodyConstraints::FreezeRotation;
    Steps(1);
    rb->AddForce({300, 0, -200}, ForceMode::Impulse);  // sideways pushes are ignored
    rb->SetVelocity({4, 0, 4});
    Steps(30);
    const glm::vec3 p = unit->GetTransform()->Position();
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    EXPECT_LT(p.y, 3.5f);
    EXPECT_NEAR(glm::dot(unit->GetTransform()->Rotation(), glm::quat(1, 0, 0, 0)), 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, ImpulsePushesAFreeBodyThatLandsOnTheGround) {
    SceneObject* ground = Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
    SceneObject* crate = Box("Crate", {0, 3, 0}, {1, 1, 1}, false, Body::Dynamic);
    auto* rb = crate->GetComponent<RigidBody>();
    rb->useGravity = true;
    rb->mass = 2.0f;
    Steps(1);
    rb->AddForce({6, 4, 0}, ForceMode::Impulse);  // 3 units/s sideways, 2 up for a 2 kg crate
    EXPECT_NEAR(rb->Velocity().x, 3.0f, 1e-4f);
    Steps(150);
    const glm::vec3 p = crate->GetTransform()->Position();
    EXPECT_GT(p.x, 1.5f);                 // pushed
    EXPECT_NEAR(p.y, 0.5f, 0.05f);        // resting on the ground's top face
    EXPECT_LT(glm::length(rb->Velocity()), 0.1f);
    EXPECT_EQ(Rec(crate).Count("collide Ground"), 1);
    EXPECT_EQ(Rec(ground).Count("collide Crate"), 1);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityByMassAndStep) {
    struct Case {
        ForceMode mode;
        float expectedVx;  // after one 0.02 s step, mass 4
    };
    const Case cases[] = {{ForceMode::Force, 10 * 0.02f / 4},
                          {ForceMode::Acceleration, 10 * 0.02f},
                          {ForceMode::Impulse, 10.0f / 4},
                          {ForceMode::VelocityChange, 10.0f}};
    // A free body, and one frozen in height and rotation (which slides on the ground only).
    const uint32_t freezes[] = {
        RigidBodyConstraints::None,
        RigidBodyConstraints::FreezePositionY | RigidBodyConstraints::FreezeRotation};
    float x = 0;
    for (const uint32_t freeze : freezes) {
        for (const Case& c : cases) {
            SceneObject* o = Sphere("Body", {x, 0, 0}, 0.4f, false, Body::Dynamic);
            x += 5;
            auto* rb = o->GetComponent<RigidBody>();
            rb->mass = 4.0f;
            rb->constraints = freeze;
            rb->AddForce({10, 0, 0}, c.mode);
            Steps(1);
            const int mode = static_cast<int>(c.mode);
            EXPECT_NEAR(rb->Velocity().x, c.expectedVx, 1e-4f) << mode << " " << freeze;
            Steps(1);  // a force lasts one step only
            EXPECT_NEAR(rb->Velocity().x, c.expectedVx, 1e-4f) << mode << " " << freeze;
        }
    }
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    SceneObject* pusher = Box("Pusher", {-2, 0, 0}, {1, 1, 1}, false, Body::Kinematic);
    SceneObject* ball = Sphere("Ball", {0, 0, 0}, 0.5f, false, Body::Dynamic);
    for (int i = 0; i < 20; ++i) {
        pusher->GetTransform()->SetPosition({-2 + 0.1f * i, 0, 0});
        Steps(1);
    }
    EXPECT_FLOAT_EQ(pusher->GetTransform()->Position().x, -0.1f);  // the body never moves it
    EXPECT_GT(ball->GetTransform()->Position().x, 0.35f);          // pushed ahead of it
    EXPECT_GE(Rec(ball).Count("collide Pusher"), 1);
}

// Kinematic solids far from every moving body are left out of the simulation until one comes
// near: a wall brought in front of a rolling ball stops it, and a wall taken away does not
// linger where it was.
TEST_F(PhysicsTest, FarKinematicSolidsJoinTheSimulationWhenNeeded) {
    SceneObject* ball = Sphere("Ball", {0, 0, 0}, 0.5f, false, Body::Dynamic);
    SceneObject* wall = Box("Wall", {50, 0, 0}, {0.5f, 4, 4}, false, Body::Kinematic);
    ball->GetComponent<RigidBody>()->SetVelocity({2, 0, 0});
    Steps(5);
    wall->GetTransform()->SetPosition({1.5f, 0, 0});
    Steps(25);
    EXPECT_LT(ball->GetTransform()->Position().x, 1.0f);
    EXPECT_EQ(Rec(ball).Count("collide Wall"), 1);

    ball->GetTransform()->SetPosition({0, 0, 0});
    ball->GetComponent<RigidBody>()->SetVelocity({2, 0, 0});
    wall->GetTransform()->SetPosition({50, 0, 0});
    Steps(50);
    EXPECT_GT(ball->GetTransform()->Position().x, 1.9f);
}

// Which far solids join the simulation for a moving body depends on the layers that body meets:
// a wall on a layer the ball passes through stays out, one on a layer it meets comes in, also
// when the ball meets nothing of its own layer.
TEST_F(PhysicsTest, FarKinematicSolidsJoinForTheBodiesThatMeetTheirLayer) {
    constexpr int kBall = 5, kWall = 3;
    const struct {
        int ignoreA, ignoreB;
        bool stops;
    } cases[] = {{kBall, kBall, true}, {kBall, 0, true}, {kWall, kWall, true}, {kBall, kWall, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ignoring " << c.ignoreA << "-" << c.ignoreB);
        Physics::IgnoreLayerCollision(c.ignoreA, c.ignoreB);
        SceneObject* ball = Sphere("Ball", {0, 0, 0}, 0.5f, false, Body::Dynamic, kBall);
        SceneObject* wall = Box("Wall", {50, 0, 0}, {0.5f, 4, 4}, false, Body::Kinematic, kWall);
        ball->GetComponent<RigidBody>()->SetVelocity({2, 0, 0});
        Steps(5);
        wall->GetTransform()->SetPosition({1.5f, 0, 0});
        Steps(25);
        EXPECT_EQ(ball->GetTransform()->Position().x < 1.0f, c.stops);
        EXPECT_EQ(Rec(ball).Count("collide Wall"), c.stops ? 1 : 0);
        Physics::IgnoreLayerCollision(c.ignoreA, c.ignoreB, false);
        Destroy(ball);
        Destroy(wall);
        engine.Frame(0.0f);
    }
}

TEST_F(PhysicsTest, SettingADynamicBodysTransformTeleportsIt) {
    SceneObject* ball = Sphere("Ball", {0, 0, 0}, 0.5f, false, Body::Dynamic);
    auto* rb = ball->GetComponent<RigidBody>();
    rb->SetVelocity({1, 0, 0});
    Steps(10);
    EXPECT_NEAR(ball->GetTransform()->Position().x, 0.2f, 1e-4f);
    ball->GetTransform()->SetPosition({10, 0, 0});
    Steps(10);
    EXPECT_NEAR(ball->GetTransform()->Position().x, 10.2f, 1e-4f);  // velocity kept
}

TEST_F(PhysicsTest, SwitchingKinematicAtRunTime) {
    SceneObject* unit = Capsule("Unit", {0, 5, 0}, 0.3f, 1.6f, false, Body::Kinematic);
    auto* rb = unit->GetComponent<RigidBody>();
    rb->useGravity = true;
    Steps(10);
    EXPECT_FLOAT_EQ(unit->GetTransform()->Position().y, 5.0f);
    rb->isKinematic = false;
    Steps(10);
    EXPECT_LT(unit->GetTransform()->Position().y, 4.9f);
    rb->isKinematic = true;
    const float y = unit->GetTransform()->Position().y;
    Steps(10);
    EXPECT_FLOAT_EQ(unit->GetTransform()->Position().y, y);
    rb->AddForce({0, 100, 0}, ForceMode::Impulse);  // ignored while kinematic
    Steps(2);
    EXPECT_FLOAT_EQ(unit->GetTransform()->Position().y, y);
}

TEST_F(PhysicsTest, RestingBodySleepsAndAForceWakesIt) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 20}, false);
    SceneObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, false, Body::Dynamic);
    auto* rb = crate->GetComponent<RigidBody>();
    rb->useGravity = true;
    Steps(200);
    EXPECT_TRUE(rb->IsSleeping());
    rb->AddForce({0, 5, 0}, ForceMode::VelocityChange);
    EXPECT_FALSE(rb->IsSleeping());
    Steps(5);
    EXPECT_GT(crate->GetTransform()->Position().y, 0.7f);
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
}

// A pooled unit is deactivated and reused many times: its body keeps working and the world
// does not grow.
TEST_F(PhysicsTest, PooledBodiesSurviveReuse) {
    SceneObject* gate = Box("Gate", {0, 0, 0}, {2, 2, 2}, true);
    SceneObject* unit = Capsule("Unit", {0, 0, 0}, 0.3f, 1.6f, false, Body::Kinematic);
    for (int i = 0; i < 20; ++i) {
        Steps(1);
        unit->SetActive(false);
        Steps(1);
        unit->SetActive(true);
    }
    Steps(1);
    EXPECT_EQ(Rec(gate).Count("enter Unit"), 21);
    EXPECT_EQ(Rec(gate).Count("exit Unit"), 0);
    EXPECT_EQ(physics.LastStepStats().colliders, 2);
    EXPECT_TRUE(unit->GetComponent<Collider>()->InWorld());
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A crate asleep on a floor falls when the floor goes, however it goes.
TEST_F(PhysicsTest, ASleeperFallsWhenWhatItRestsOnGoesAway) {
    struct Case {
        const char* what;
        Body floorBody;
        std::function<void(SceneObject* floor)> takeAway;
    };
    const Case cases[] = {
        {"disabled", Body::None,
         [](SceneObject* f) { f->GetComponent<Collider>()->SetEnabled(false); }},
        {"deactivated", Body::None, [](SceneObject* f) { f->SetActive(false); }},
        {"moved down", Body::None,
         [](SceneObject* f) { f->GetTransform()->SetPosition({0, -5.5f, 0}); }},
        {"shrunk away", Body::None,
         [](SceneObject* f) { f->GetComponent<BoxCollider>()->size = {0.2f, 1, 0.2f}; }},
        {"a kinematic lift moved aside", Body::Kinematic,
         [](SceneObject* f) { f->GetTransform()->SetPosition({30, -0.5f, 0}); }},
        {"made a trigger", Body::None,
         [](SceneObject* f) { f->GetComponent<Collider>()->isTrigger = true; }},
        {"a kinematic lift made a trigger", Body::Kinematic,
         [](SceneObject* f) { f->GetComponent<Collider>()->isTrigger = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* floor = Box("Floor", {0, -0.5f, 0}, {20, 1, 20}, false, c.floorBody);
        SceneObject* crate = Box("Crate", {3, 0.5f, 0}, {1, 1, 1}, false, Body::Dynamic);
        auto* rb = crate->GetComponent<RigidBody>();
        rb->useGravity = true;
        Steps(200);
        if (c.floorBody == Body::None) {
            ASSERT_TRUE(rb->IsSleeping());
        }
        c.takeAway(floor);
        Steps(50);
        EXPECT_LT(crate->GetTransform()->Position().y, -1.0f);
        Destroy(floor);
        Destroy(crate);
        engine.Frame(0);
        Steps(1);
    }
}

// The top crate of a sleeping stack falls to the ground when the bottom one goes, however it
// goes: a free body taken away wakes what rests on it, as a solid does.
TEST_F(PhysicsTest, TheTopOfASleepingStackFallsWhenTheBottomGoes) {
    const std::pair<const char*, std::function<void(SceneObject*)>> cases[] = {
        {"destroyed", [](SceneObject* b) { Destroy(b); }},
        {"deactivated", [](SceneObject* b) { b->SetActive(false); }},
        {"collider disabled",
         [](SceneObject* b) { b->GetComponent<Collider>()->SetEnabled(false); }},
        {"made a trigger", [](SceneObject* b) { b->GetComponent<Collider>()->isTrigger = true; }},
        {"moved away", [](SceneObject* b) { b->GetTransform()->SetPosition({10, 0.5f, 0}); }},
    };
    for (const auto& [what, takeAway] : cases) {
        SCOPED_TRACE(what);
        SceneObject* ground = Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
        SceneObject* bottom = Box("Bottom", {0, 0.5f, 0}, {1, 1, 1}, false, Body::Dynamic);
        SceneObject* top = Box("Top", {0, 1.5f, 0}, {1, 1, 1}, false, Body::Dynamic);
        bottom->GetComponent<RigidBody>()->useGravity = true;
        top->GetComponent<RigidBody>()->useGravity = true;
        Steps(300);
        ASSERT_TRUE(top->GetComponent<RigidBody>()->IsSleeping());
        const Ref<SceneObject> bottomLeft(bottom);  // gone in the "destroyed" case
        takeAway(bottom);
        engine.Frame(0);
        Steps(100);
        EXPECT_NEAR(top->GetTransform()->Position().y, 0.5f, 0.05f);
        Destroy(ground);
        if (SceneObject* b = bottomLeft.Get()) Destroy(b);
        Destroy(top);
        engine.Frame(0);
        Steps(1);
    }
}

// A collider on a child of a free body rides with it: its contacts and queries follow the body
// down, step by step, though nothing moves the child's own transform.
TEST_F(PhysicsTest, AChildColliderRidesWithItsFreeBody) {
    SceneObject* crate = Sphere("Crate", {0, 5, 0}, 0.5f, false, Body::Dynamic);
    crate->GetComponent<RigidBody>()->useGravity = true;
    SceneObject* hook = Object("Hook", {3, 5, 0}, Body::None);
    hook->GetTransform()->SetParent(crate->GetTransform(), true);
    auto* sensor = hook->AddComponent<SphereCollider>();
    sensor->radius = 0.05f;  // smaller than a step of the fall, so a pose a step late misses
    sensor->isTrigger = true;
    Box("Zone", {3, 0, 0}, {1, 1, 1}, false);
    Steps(70);  // 1.4 s of fall: about 9.6 down, through the zone and out of it
    EXPECT_EQ(Rec(hook).Count("enter Zone"), 1);
    EXPECT_EQ(Rec(hook).Count("exit Zone"), 1);
    const glm::vec3 at = hook->GetTransform()->Position();
    EXPECT_LT(at.y, -3.0f);
    bool found = false;
    for (Collider* c : Physics::OverlapSphere(at, 0.01f)) found = found || c == sensor;
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// While every free body sleeps, the world's steps have nothing to simulate: what rests keeps
// its contact (no second collision call when it wakes), and a solid moved into a sleeper, or a
// force on it, still wakes it and moves it on.
TEST_F(PhysicsTest, SleepersKeepTheirContactsAndWakeWhenPushed) {
    struct Case {
        const char* what;
        std::function<void(SceneObject* crate)> stir;
    };
    const Case cases[] = {
        {"a kinematic paddle swept through it",
         [this](SceneObject*) {
             SceneObject* paddle = Box("Paddle", {-3, 0.5f, 0}, {1, 1, 3}, false, Body::Kinematic);
             for (int i = 0; i < 40; ++i) {
                 paddle->GetTransform()->SetPosition({-3 + 0.15f * i, 0.5f, 0});
                 Steps(1);
             }
         }},
        {"a force",
         [this](SceneObject* crate) {
             crate->GetComponent<RigidBody>()->AddForce({4, 0, 0}, ForceMode::VelocityChange);
             Steps(40);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* ground = Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
        SceneObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, false, Body::Dynamic);
        auto* rb = crate->GetComponent<RigidBody>();
        rb->useGravity = true;
        Steps(200);
        ASSERT_TRUE(rb->IsSleeping());
        Steps(100);
        EXPECT_FALSE(physics.LastStepStats().simulated);
        EXPECT_EQ(Rec(crate).Count("collide Ground"), 1);
        EXPECT_NEAR(crate->GetTransform()->Position().y, 0.5f, 0.02f);
        c.stir(crate);
        EXPECT_GT(crate->GetTransform()->Position().x, 1.0f);
        EXPECT_NEAR(crate->GetTransform()->Position().y, 0.5f, 0.05f);
        EXPECT_EQ(Rec(crate).Count("collide Ground"), 1);
        Destroy(ground);
        Destroy(crate);
        if (SceneObject* paddle = SceneObject::Find("Paddle")) Destroy(paddle);
        engine.Frame(0);
        Steps(1);
    }
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// A dynamic body whose collider is a trigger is pushed by nothing: it must move, turn, slow down
// and fall asleep exactly as a solid twin does where there is nothing to touch, step by step,
// whatever its forces, freezes and drag.
TEST_F(PhysicsTest, ATriggerBodyMovesAsASolidOneWithNothingToTouch) {
    using namespace RigidBodyConstraints;
    struct Case {
        const char* name;
        bool capsule;
        std::function<void(RigidBody&)> setUp;
        std::function<void(int step, RigidBody&, Transform&)> each;  // before every step
    };
    const std::vector<Case> cases = {
        {"drops through a hole", true,
         [](RigidBody& rb) {
             rb.useGravity = true;
             rb.constraints = FreezePositionX | FreezePositionZ | FreezeRotation;
         },
         // The game holds a dropping unit on its spot through its transform at every frame.
         [](int, RigidBody&, Transform& t) { t.SetPosition(t.Position()); }},
        {"pushed, spun and dragged", true,
         [](RigidBody& rb) {
             rb.useGravity = true;
             rb.drag = 0.5f;
             rb.angularDrag = 0.3f;
             rb.mass = 2.0f;
         },
         [](int step, RigidBody& rb, Transform&) {
             if (step == 1) {
                 rb.AddForce({2, 3, 1}, ForceMode::Impulse);
                 rb.AddTorque({0.5f, 1, 0.2f}, ForceMode::Impulse);
             }
             rb.AddForce({1, 0, 0}, ForceMode::Force);
             if (step == 30) rb.AddTorque({0, 2, 0}, ForceMode::Force);
         }},
        {"coasts to rest and falls asleep", false,
         [](RigidBody& rb) {
             rb.drag = 1.0f;
             rb.SetVelocity({0.9f, 0, 0});
         },
         [](int, RigidBody&, Transform&) {}},
        {"put to sleep, woken, moved", false,
         [](RigidBody& rb) { rb.useGravity = true; },
         [](int step, RigidBody& rb, Transform& t) {
             if (step == 5) rb.Sleep();
             if (step == 40) rb.AddForce({0, 5, 0}, ForceMode::VelocityChange);
             if (step == 60) t.SetPosition(t.Position() + glm::vec3(0, 3, 0));
             if (step == 70) rb.SetVelocity({1, 0, 0});
         }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SceneObject* twins[2];
        for (int k = 0; k < 2; ++k) {
            const glm::vec3 at(30.0f * static_cast<float>(i), 50.0f, 100.0f * k);
            twins[k] = c.capsule ? Capsule(k ? "Solid" : "Trigger", at, 0.3f, 1.6f, k == 0,
                                           Body::Dynamic)
                                 : Sphere(k ? "Solid" : "Trigger", at, 0.5f, k == 0, Body::Dynamic);
            // Turned, so that a pose carried through a quaternion would drift in its last bits.
            twins[k]->GetTransform()->SetRotation(glm::quat(glm::radians(glm::vec3(20, 35, 10))));
            c.setUp(*twins[k]->GetComponent<RigidBody>());
        }
        for (int s = 1; s <= 200; ++s) {
            for (SceneObject* o : twins) c.each(s, *o->GetComponent<RigidBody>(), *o->GetTransform());
            Steps(1);
            const RigidBody& a = *twins[0]->GetComponent<RigidBody>();
            const RigidBody& b = *twins[1]->GetComponent<RigidBody>();
            const Transform& ta = *twins[0]->GetTransform();
            const Transform& tb = *twins[1]->GetTransform();
            const glm::vec3 d = ta.Position() + glm::vec3(0, 0, 100) - tb.Position();
            ASSERT_LT(glm::length(d), 1e-4f) << c.name << ", step " << s;
            // A turn does not depend on where the body is: it is the same to the bit.
            ASSERT_EQ(ta.Rotation(), tb.Rotation()) << c.name << ", step " << s;
            ASSERT_LT(glm::length(a.Velocity() - b.Velocity()), 1e-4f) << c.name << ", step " << s;
            ASSERT_LT(glm::length(a.AngularVelocity() - b.AngularVelocity()), 1e-4f)
                << c.name << ", step " << s;
            ASSERT_EQ(a.IsSleeping(), b.IsSleeping()) << c.name << ", step " << s;
        }
    }
}

}  // namespace
}  // namespace physics_test
