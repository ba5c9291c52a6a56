// Values no physics can use (NaN or infinite positions, velocities, forces, masses, moves), set by
// a script by mistake: the world neither crashes nor lets one bad object hide the others, and the
// object takes part again once its values are sound.
#include <cmath>
#include <functional>
#include <limits>

#include "engine/assets/assets.h"
#include "engine/assets/template.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_components.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST_F(PhysicsTest, NonFiniteValuesNeitherCrashNorHideOtherColliders) {
    struct Case {
        const char* what;
        std::function<void(SceneObject* bad)> poison;
        Body body;
    };
    const Case cases[] = {
        {"a NaN position", [](SceneObject* o) { o->GetTransform()->SetPosition({kNaN, 0, 0}); },
         Body::Kinematic},
        {"an infinite position on a static collider",
         [](SceneObject* o) { o->GetTransform()->SetPosition({0, kInf, 0}); }, Body::None},
        {"a NaN velocity",
         [](SceneObject* o) { o->GetComponent<RigidBody>()->SetVelocity({kNaN, 0, 0}); },
         Body::Dynamic},
        {"an infinite impulse",
         [](SceneObject* o) {
             o->GetComponent<RigidBody>()->AddForce({kInf, 0, 0}, ForceMode::Impulse);
         },
         Body::Dynamic},
        {"a NaN mass", [](SceneObject* o) { o->GetComponent<RigidBody>()->mass = kNaN; },
         Body::Dynamic},
        {"a NaN rotation",
         [](SceneObject* o) { o->GetTransform()->SetRotation(glm::quat(kNaN, 0, 0, 0)); },
         Body::Dynamic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box("Gate", {0, 0, 0}, {2, 2, 2}, true);
        SceneObject* bad = Sphere("Bad", {0, 0, -5}, 0.3f, false, c.body);
        Sphere("Neighbour", {3, 0, -5}, 0.5f, false, Body::Dynamic);
        SceneObject* good = Sphere("Good", {0, 0, -5}, 0.3f, false, Body::Kinematic);
        Steps(1);
        c.poison(bad);
        Steps(1);
        good->GetTransform()->SetPosition({0, 0, 0});
        Steps(30);  // long enough for the trees to be rebuilt
        const auto found = Physics::OverlapSphere({0, 0, 0}, 0.5f);
        EXPECT_EQ(found.size(), 2u) << "the gate and the good sphere";
        RaycastHit hit;
        EXPECT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, Physics::kAllLayers, hit,
                                     QueryTriggers::Ignore));
        // Sound values bring it back.
        bad->GetTransform()->SetPosition({0, 0, 0});
        bad->GetTransform()->SetRotation(glm::quat(1, 0, 0, 0));
        if (auto* rb = bad->GetComponent<RigidBody>()) {
            rb->mass = 1.0f;
            rb->SetVelocity({0, 0, 0});
        }
        Steps(2);
        EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.5f).size(), 3u);
        for (const char* n : {"Gate", "Bad", "Neighbour", "Good"}) Destroy(SceneObject::Find(n));
        engine.Frame(0);
        Steps(1);
    }
}

// A capsule's axis from a template is one of three; anything else is named, not taken as z.
TEST_F(PhysicsTest, ACapsuleDirectionOutsideTheThreeAxesIsRefused) {
    RegisterPhysicsComponents();
    Assets::TakeErrors();
    const char* const kAxis = "expected an axis number from 0 to 2";
    struct Case {
        const char* value;
        int axis;           // as read; refused values leave the default, 1
        const char* error;  // null: accepted
    } cases[] = {
        {"0", 0, nullptr},  {"2", 2, nullptr},  {"-1", 1, kAxis},
        {"3", 1, kAxis},    {"7", 1, kAxis},    {"9", 1, kAxis},
        {"1.5", 1, "expected a whole number"}, {"\"z\"", 1, "expected a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto t = Template::Parse(
            "inline", std::string(R"({"components":[{"type":"CapsuleCollider","direction":)") +
                          c.value + "}]}");
        SceneObject* o = Instantiate(t.get());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetComponent<CapsuleCollider>()->direction, c.axis);
        const std::vector<std::string> errors = Assets::TakeErrors();
        if (c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("(CapsuleCollider).direction"), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty());
        }
        Destroy(o);
    }
}

TEST_F(PhysicsTest, AnInfiniteControllerMoveIsRefused) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
    Sphere("Unit", {5, 0, 0}, 0.5f, false, Body::Kinematic);
    SceneObject* f = SceneObject::Create("F");
    auto* cc = f->AddComponent<CharacterController>();
    Steps(1);
    Time::BeginFrame(0.02f);
    cc->Move({kInf, 0, 0});
    cc->Move({0, kNaN, 0});
    const glm::vec3 p = f->GetTransform()->Position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    Steps(30);
    // A switched-off controller is not moved either (it has no capsule to stop it at walls).
    cc->SetEnabled(false);
    const glm::vec3 before = f->GetTransform()->Position();
    cc->Move({0, 0, 5});
    EXPECT_EQ(f->GetTransform()->Position(), before);
}

// Calls a script may get wrong: each does nothing harmful, and nothing it did not name changes.
TEST_F(PhysicsTest, MisusedCallsChangeNothingTheyDoNotName) {
    // Layers out of range are refused rather than clamped onto layers 0 and 31.
    Physics::IgnoreLayerCollision(32, 0);
    Physics::IgnoreLayerCollision(-1, 4);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(31, 0));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, 4));
    // A velocity set while kinematic is not kept to launch the body when it turns dynamic.
    SceneObject* lift = Sphere("Lift", {0, 0, 0}, 0.5f, false, Body::Kinematic);
    auto* rb = lift->GetComponent<RigidBody>();
    rb->SetVelocity({0, 100, 0});
    rb->isKinematic = false;
    Steps(1);
    EXPECT_LT(rb->Velocity().y, 1.0f);
    // A dynamic body under a parent scaled to nothing keeps a finite pose.
    SceneObject* parent = SceneObject::Create("Parent");
    SceneObject* ball = Sphere("Ball", {5, 0, 0}, 0.5f, false, Body::Dynamic);
    ball->GetTransform()->SetParent(parent->GetTransform(), true);
    ball->GetComponent<RigidBody>()->SetVelocity({1, 0, 0});
    Steps(1);
    parent->GetTransform()->SetLocalScale(glm::vec3(0.0f));
    Steps(5);
    const glm::vec3 local = ball->GetTransform()->LocalPosition();
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));
}

}  // namespace
}  // namespace physics_test
