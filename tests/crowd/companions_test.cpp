// The crowd's companions: the follow camera keeps its offset with per-axis smoothing and frozen
// axes, and the separation force pushes away from near player units.
#include <gtest/gtest.h>

#include "crowd/cohesion.h"
#include "crowd/crowd_fixture.h"
#include "crowd/fixed_follow_camera.h"

using namespace game;
using crowdtest::CrowdFixture;

namespace {

class CompanionTest : public CrowdFixture {};

}  // namespace

TEST_F(CompanionTest, FollowCameraKeepsItsOffsetSmoothlyAndHonoursFrozenAxes) {
    auto* cam = engine::SceneObject::Create("Cam");
    cam->GetTransform()->SetPosition({0, 10, -10});
    auto* follow = cam->AddComponent<FixedFollowCamera>();
    auto* target = engine::SceneObject::Create("Target")->GetTransform();
    auto* look = engine::SceneObject::Create("Look")->GetTransform();
    follow->SetMessage(target, look);
    EXPECT_TRUE(follow->isStart);
    EXPECT_EQ(follow->offset, glm::vec3(0, 10, -10));

    target->SetPosition({0, 0, 20});
    look->SetPosition({0, 0, 30});
    Frames(1);
    const float z1 = cam->GetTransform()->Position().z;
    EXPECT_GT(z1, -10.0f);  // on its way, not there at once
    EXPECT_LT(z1, 10.0f);
    Seconds(3.0f);
    EXPECT_NEAR(cam->GetTransform()->Position().z, 10.0f, 0.05f);
    const glm::vec3 fwd = cam->GetTransform()->Forward();
    EXPECT_NEAR(glm::dot(fwd, glm::normalize(glm::vec3(0, -10, 20))), 1.0f, 1e-3f);  // looks at it

    follow->freazeX = true;
    target->SetPosition({5, 0, 20});
    Seconds(2.0f);
    EXPECT_NEAR(cam->GetTransform()->Position().x, 0.0f, 1e-4f);
    follow->FollowEnd();
    target->SetPosition({0, 0, 60});
    Seconds(1.0f);
    EXPECT_NEAR(cam->GetTransform()->Position().z, 10.0f, 0.05f);
    follow->ResetPosition();
    EXPECT_EQ(cam->GetTransform()->Position(), glm::vec3(0, 10, -10));
}

TEST(Cohesion, SeparationPushesAwayHarderFromNearerUnitsAndTamesBigForces) {
    const glm::vec3 own(0, 0, 0);
    const glm::vec3 f = Cohesion::SeparationForce(own, {{1, 0, 0}, {0, 0, -2}});
    EXPECT_NEAR(f.x, -0.3f, 1e-5f);        // 1/1 away from +x, times 0.3
    EXPECT_NEAR(f.z, 0.3f * 0.5f, 1e-5f);  // 1/2 away from -z
    EXPECT_EQ(Cohesion::SeparationForce(own, {{0, 0, 0.005f}}), glm::vec3(0.0f));  // too close
    // 0.3 / 0.02 = 15 per unit; 10 units at 0.02: 150, halved to 75.
    std::vector<glm::vec3> crowd(10, glm::vec3(0.02f, 0, 0));
    EXPECT_NEAR(glm::length(Cohesion::SeparationForce(own, crowd)), 75.0f, 1e-2f);
    // 100 units at 0.02: 1500, halved to 750, then over 500: divided by 10 to 75.
    std::vector<glm::vec3> many(100, glm::vec3(0.02f, 0, 0));
    EXPECT_NEAR(glm::length(Cohesion::SeparationForce(own, many)), 75.0f, 1e-1f);
}
