// The character controller: walking on ground, down a slope, into walls, up steps, through
// triggers.
#include "physics_fixture.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"

namespace physics_test {
namespace {

class ControllerTest : public PhysicsTest {
protected:
    SceneObject* figure = nullptr;
    CharacterController* cc = nullptr;

    void MakeFigure(const glm::vec3& pos) {
        figure = Object("Figure", pos, Body::None);
        cc = figure->AddComponent<CharacterController>();
        cc->radius = 0.4f;
        cc->height = 1.8f;
        cc->center = {0, 0.9f, 0};  // feet at the object's origin
    }
    // Frames of 1/50 s: SimpleMove in "update", then a physics step.
    void Walk(const glm::vec3& speed, int frames) {
        for (int i = 0; i < frames; ++i) {
            Time::BeginFrame(0.02f);
            cc->SimpleMove(speed);
            Steps(1);
        }
    }
    float FeetY() const { return figure->GetTransform()->Position().y; }
};

TEST_F(ControllerTest, FallsToTheGroundAndWalksOnIt) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
    MakeFigure({0, 2, 0});
    Walk({0, 0, 0}, 60);
    EXPECT_TRUE(cc->IsGrounded());
    EXPECT_NEAR(FeetY(), 0.0f, 0.2f);  // resting on the ground, within the skin
    EXPECT_GE(FeetY(), 0.0f);
    Walk({0, 0, 3}, 50);  // one second at 3 units/s
    EXPECT_TRUE(cc->IsGrounded());
    EXPECT_NEAR(figure->GetTransform()->Position().z, 3.0f, 0.05f);
    EXPECT_NEAR(cc->Velocity().z, 3.0f, 0.05f);
    EXPECT_NEAR(FeetY(), 0.0f, 0.2f);
}

TEST_F(ControllerTest, WalksDownASlopeStayingOnIt) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
    // A 20° ramp going down along +z; its top surface passes through (0, 0, 0).
    SceneObject* ramp = Box("Ramp", {0, 0, 0}, {6, 1, 20}, false);
    ramp->GetTransform()->SetEulerAngles({20, 0, 0});
    ramp->GetTransform()->SetPosition(glm::vec3(0, 0, 0) - ramp->GetTransform()->Up() * 0.5f +
                                      glm::vec3(0, 3, 0));
    MakeFigure({0, 4, -1});
    Walk({0, 0, 0}, 40);
    ASSERT_TRUE(cc->IsGrounded());
    const float y0 = FeetY();
    int grounded = 0;
    for (int i = 0; i < 50; ++i) {
        Walk({0, 0, 2}, 1);
        grounded += cc->IsGrounded();
        if (getenv("CCDEBUG")) printf("%d y=%f z=%f flags=%u\n", i, FeetY(), figure->GetTransform()->Position().z, cc->Flags());
    }
    const float drop = y0 - FeetY();
    EXPECT_NEAR(drop, 2.0f * std::tan(glm::radians(20.0f)), 0.12f);  // 2 units along, 0.73 down
    EXPECT_GE(grounded, 48);  // it stays on the slope instead of bouncing off it
}

TEST_F(ControllerTest, WallsStopItStepsAreClimbedSteepSlopesAreNot) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
    Box("Step", {0, 0.1f, 3}, {4, 0.2f, 2}, false);       // 0.2 high: below stepOffset
    Box("Wall", {0, 1, 8}, {4, 2, 0.5f}, false);          // 2 high
    MakeFigure({0, 0, 0});
    Walk({0, 0, 0}, 10);
    Walk({0, 0, 4}, 40);  // onto the step
    EXPECT_NEAR(FeetY(), 0.2f, 0.12f);
    EXPECT_TRUE(cc->IsGrounded());
    Walk({0, 0, 4}, 60);  // on, over, into the wall
    EXPECT_NEAR(figure->GetTransform()->Position().z, 8 - 0.25f - 0.4f, 0.12f);
    EXPECT_TRUE(cc->Flags() & CollisionFlags::Sides);
    EXPECT_NEAR(FeetY(), 0.0f, 0.12f);

    // A 60° ramp is a wall even though each frame's rise is below the step height.
    MakeFigure({10, 0, 0});
    SceneObject* steep = Box("Steep", {10, 0, 3}, {4, 0.2f, 8}, false);
    steep->GetTransform()->SetEulerAngles({-60, 0, 0});
    cc->slopeLimit = 45;
    Walk({0, 0, 0}, 10);
    Walk({0, 0, 3}, 60);
    EXPECT_LT(FeetY(), 0.6f);
}

TEST_F(ControllerTest, ReportsTriggersLikeACollider) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
    SceneObject* pad = Box("Pad", {0, 0.5f, 3}, {2, 1, 1}, true);
    MakeFigure({0, 0, 0});
    Walk({0, 0, 4}, 80);
    EXPECT_EQ(Rec(figure).Pattern(), "enter Pad, stay Pad, exit Pad");
    EXPECT_EQ(Rec(pad).Pattern(), "enter Figure, stay Figure, exit Figure");
    EXPECT_GT(figure->GetTransform()->Position().z, 4.0f);  // triggers do not block
}

TEST_F(ControllerTest, IsPushedOutOfASolidMovedIntoIt) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
    MakeFigure({0, 0, 0});
    Walk({0, 0, 0}, 5);
    SceneObject* door = Box("Door", {0, 1, 0.6f}, {4, 2, 0.5f}, false);
    (void)door;
    Walk({0, 0, 0}, 2);
    EXPECT_LT(figure->GetTransform()->Position().z, 0.6f - 0.25f - 0.39f);
}

// A character carried by a kinematic body (its own, or a parent's: a rider on a platform) whose
// layer ignores itself, so that such figures pass through each other: it still falls to the
// ground, walks, is stopped by a wall it meets and passes a box on its own layer.
TEST_F(ControllerTest, OnALayerThatIgnoresItselfACarriedCharacterStillWalks) {
    for (const bool ownBody : {true, false}) {
        SCOPED_TRACE(ownBody ? "own kinematic body" : "parent's kinematic body");
        constexpr int kFigures = 6;
        Physics::IgnoreLayerCollision(kFigures, kFigures);
        SceneObject* ground = Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
        SceneObject* wall = Box("Wall", {0, 1, 6}, {4, 2, 1}, false);
        SceneObject* other = Box("OtherFigure", {0, 1, 3}, {4, 2, 0.5f}, false, Body::None,
                                 kFigures);
        SceneObject* carrier = ownBody ? nullptr : Object("Carrier", {0, 2, 0}, Body::Kinematic);
        MakeFigure({0, 2, 0});
        figure->SetLayer(kFigures);
        if (ownBody) {
            AddBody(figure, Body::Kinematic);
        } else {
            figure->GetTransform()->SetParent(carrier->GetTransform(), true);
        }
        Walk({0, 0, 0}, 60);
        EXPECT_TRUE(cc->IsGrounded());
        EXPECT_NEAR(FeetY(), 0.0f, 0.2f);
        Walk({0, 0, 4}, 100);
        const float z = figure->GetTransform()->Position().z;
        EXPECT_GT(z, 4.5f);             // past the figure on its own layer
        EXPECT_LT(z, 5.5f - 0.4f + 0.05f);  // stopped at the wall
        for (SceneObject* o : {ground, wall, other, carrier ? carrier : figure}) Destroy(o);
        engine.Frame(0);
        Steps(1);
        Physics::IgnoreLayerCollision(kFigures, kFigures, false);
    }
}

// A ledge no higher than the step offset is climbed at any walking speed: at a slow walk the
// capsule's round bottom first lands on the ledge's edge, whose slant is not the ledge's slope.
// One higher than the step offset and the skin the feet keep from the ground is a wall, though
// the round bottom, lifted by the step, reaches over its edge.
TEST_F(ControllerTest, LedgesUpToTheStepOffsetAreClimbedAtAnySpeedAndHigherOnesStopIt) {
    for (float h : {0.1f, 0.25f, 0.29f, 0.35f, 0.45f, 0.62f, 0.7f, 0.85f}) {
        for (float speed : {1.0f, 2.0f, 4.0f, 10.0f}) {
            SCOPED_TRACE(::testing::Message() << "ledge " << h << " at " << speed << " u/s");
            const bool climbable = h < 0.5f;
            SceneObject* ground = Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
            SceneObject* ledge = Box("Ledge", {0, h / 2, 3}, {4, h, 2}, false);
            MakeFigure({0, 0, 0});
            cc->stepOffset = 0.5f;
            Steps(1);
            for (int i = 0; i < 250 && figure->GetTransform()->Position().z < 3.0f; ++i) {
                Walk({0, 0, speed}, 1);
            }
            if (climbable) {
                EXPECT_GT(figure->GetTransform()->Position().z, 2.5f);
                EXPECT_GT(FeetY(), h - 0.02f);  // on top, not beside
            } else {
                EXPECT_LT(figure->GetTransform()->Position().z, 2.0f - 0.4f + 0.05f);
                EXPECT_LT(FeetY(), 0.1f);  // still on the ground before it
                EXPECT_TRUE(cc->IsGrounded());  // leaning on the edge, standing on the ground
            }
            for (SceneObject* o : {ground, ledge, figure}) Destroy(o);
            engine.Frame(0);
            Steps(1);
        }
    }
}

// Just too high to climb, a ledge meets the capsule's round bottom: the figure leans on its edge
// and still stands on the ground.
TEST_F(ControllerTest, InFrontOfALedgeJustTooHighItStaysOnTheGround) {
    for (float h : {0.42f, 0.45f}) {
        SCOPED_TRACE(::testing::Message() << "ledge " << h);
        SceneObject* ground = Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
        SceneObject* ledge = Box("Ledge", {0, h / 2, 5}, {4, h, 6}, false);
        MakeFigure({0, 0, 0});
        cc->stepOffset = 0.3f;
        Steps(1);
        Walk({0, 0, 2}, 150);
        int grounded = 0;
        for (int i = 0; i < 20; ++i) {
            Walk({0, 0, 2}, 1);
            grounded += cc->IsGrounded() ? 1 : 0;
        }
        EXPECT_EQ(grounded, 20);
        EXPECT_LT(FeetY(), 0.1f);
        EXPECT_LT(figure->GetTransform()->Position().z, 2.0f);
        for (SceneObject* o : {ground, ledge, figure}) Destroy(o);
        engine.Frame(0);
        Steps(1);
    }
}

// A ramp within the slope limit is climbed from flat ground even at long strides, where the
// capsule's round bottom meets the ramp above the height the step lifted it to.
TEST_F(ControllerTest, ARampWithinTheSlopeLimitIsClimbedAtLongStrides) {
    for (float stride : {0.1f, 0.3f, 0.4f, 0.5f}) {
        SCOPED_TRACE(::testing::Message() << "stride " << stride);
        SceneObject* ground = Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
        SceneObject* ramp = Box("Ramp", {0, 0, 0}, {6, 1, 30}, false);
        ramp->GetTransform()->SetEulerAngles({-44, 0, 0});
        ramp->GetTransform()->SetPosition(glm::vec3(0, 0, 1) - ramp->GetTransform()->Up() * 0.5f);
        MakeFigure({0, 0, 0});
        cc->stepOffset = 0.3f;
        cc->slopeLimit = 45.0f;
        Steps(1);
        for (int i = 0; i < 200 && figure->GetTransform()->Position().z < 3.0f; ++i) {
            Walk({0, 0, stride / 0.02f}, 1);
        }
        EXPECT_GT(figure->GetTransform()->Position().z, 2.9f);
        EXPECT_GT(FeetY(), 1.8f);  // up the ramp, not at its foot
        for (SceneObject* o : {ground, ramp, figure}) Destroy(o);
        engine.Frame(0);
        Steps(1);
    }
}

// A ramp steeper than the slope limit is still refused, slow or fast.
TEST_F(ControllerTest, ARampSteeperThanTheSlopeLimitIsStillRefused) {
    for (float speed : {2.0f, 10.0f}) {
        SCOPED_TRACE(speed);
        SceneObject* ground = Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, false);
        SceneObject* ramp = Box("Ramp", {0, 0, 4}, {4, 0.2f, 6}, false);
        ramp->GetTransform()->SetRotation(glm::angleAxis(glm::radians(-60.0f), glm::vec3(1, 0, 0)));
        MakeFigure({0, 0, 0});
        cc->stepOffset = 0.3f;
        cc->slopeLimit = 45.0f;
        Steps(1);
        Walk({0, 0, speed}, 150);
        EXPECT_LT(FeetY(), 0.35f);
        for (SceneObject* o : {ground, ramp, figure}) Destroy(o);
        engine.Frame(0);
        Steps(1);
    }
}

}  // namespace
}  // namespace physics_test
