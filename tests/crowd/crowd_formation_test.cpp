// The disc's geometry: direction table, place search from the centre outwards, the fallback
// annulus, radius growth, and ground heights under a unit on a slope.
#include "crowd/crowd_formation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/random.h"

using game::CrowdFormation;

namespace {

constexpr float kEps = 1e-4f;

CrowdFormation Fresh() {
    CrowdFormation f;
    f.InitSinCosValue(15);
    return f;
}

}  // namespace

TEST(CrowdFormation, DirectionTableStartsAtPlusXAndTurnsTowardForward) {
    CrowdFormation f = Fresh();
    ASSERT_EQ(f.CosSinList.size(), 15u);
    EXPECT_NEAR(f.CosSinList[0].x, 1.0f, kEps);
    EXPECT_NEAR(f.CosSinList[0].y, 0.0f, kEps);
    EXPECT_NEAR(f.CosSinList[1].x, std::cos(24.0f * 3.14159265f / 180.0f), kEps);
    EXPECT_GT(f.CosSinList[1].y, 0.0f);  // +z, forward
    EXPECT_NEAR(glm::length(f.CosSinList[7]), 1.0f, kEps);
}

TEST(CrowdFormation, FirstSearchesGoToRingTwoThenTheNextFreeDirection) {
    CrowdFormation f = Fresh();  // R = 2.5
    const glm::vec3 centre(0.0f, 0.11f, 0.0f);
    std::vector<glm::vec3> members{{0.0f, 0.0f, 0.0f}};  // the leader at the centre

    // Ring 0 and ring 1 (radius 0.5) are within 0.8 of the leader: ring 2, direction 0.
    const glm::vec3 first = f.RandomRaduisPosition(centre, 0.8f, 5, 15, true, members);
    EXPECT_NEAR(first.x, 1.0f, kEps);
    EXPECT_NEAR(first.z, 0.0f, kEps);
    EXPECT_NEAR(first.y, centre.y, kEps);
    EXPECT_EQ(f.fullCount, 2);
    members.push_back(first);

    // Direction 1 (24°, 0.42 away) is too close; direction 2 (48°, 0.81 away) is free.
    const glm::vec3 second = f.RandomRaduisPosition(centre, 0.8f, 5, 15, true, members);
    const float a = 48.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(second.x, std::cos(a), kEps);
    EXPECT_NEAR(second.z, std::sin(a), kEps);
    EXPECT_EQ(f.fullCount, 2);
}

TEST(CrowdFormation, SearchAfterAnOuterRingStartsAgainAtRingTwo) {
    CrowdFormation f = Fresh();
    f.fullCount = 4;
    const glm::vec3 centre(0.0f, 0.11f, 0.0f);
    std::vector<glm::vec3> members{{0.0f, 0.0f, 0.0f}};
    const glm::vec3 p = f.RandomRaduisPosition(centre, 0.8f, 5, 15, true, members);
    EXPECT_NEAR(glm::length(glm::vec2(p.x, p.z)), 1.0f, kEps);  // ring 2 again, not ring 4
    EXPECT_EQ(f.fullCount, 2);
}

TEST(CrowdFormation, FullDiscFallsBackToTheAnnulusOnlyWithNeedOut) {
    CrowdFormation f = Fresh();
    const glm::vec3 centre(0.0f, 0.11f, 0.0f);
    // Members on a fine grid over the whole disc: no place is free.
    std::vector<glm::vec3> members;
    for (float x = -3.0f; x <= 3.0f; x += 0.2f) {
        for (float z = -3.0f; z <= 3.0f; z += 0.2f) members.emplace_back(x, 0.0f, z);
    }
    EXPECT_EQ(f.RandomRaduisPosition(centre, 0.8f, 5, 15, false, members), glm::vec3(0.0f));

    engine::Random::Seed(7);
    const float R = f.currentRange;
    for (int i = 0; i < 50; ++i) {
        f.fullCount = 0;
        const glm::vec3 p = f.RandomRaduisPosition(centre, 0.8f, 5, 15, true, members);
        const float d = glm::length(glm::vec2(p.x - centre.x, p.z - centre.z));
        EXPECT_GE(d, R / 2.0f - kEps);
        EXPECT_LE(d, 2.0f * R / 3.0f + kEps);
        EXPECT_NEAR(p.y, centre.y - 1.0f, kEps);  // lowered; the unit's height rule lifts it
        EXPECT_EQ(f.fullCount, 0);  // nothing found: the search stays at its first ring
    }
}

TEST(CrowdFormation, RandomOffsetNeverLoopsOnARingThatCannotBeHit) {
    engine::Random::Seed(3);
    const glm::vec3 p = CrowdFormation::RandomOffset(1.0f, 2.0f);  // inner beyond outer
    EXPECT_NEAR(glm::length(glm::vec2(p.x, p.z)), 1.0f, kEps);
    EXPECT_EQ(p.y, -1.0f);
}

TEST(CrowdFormation, RadiusGrowsWithTheLogOfTheCrowdAndHoldsForSmallCrowds) {
    struct Case {
        int n;
        float radius;
        float scale;
    };
    for (const Case c :
         {Case{6, 3.0761f, 1.2305f}, Case{50, 5.5585f, 2.2234f}, Case{300, 7.9992f, 3.1997f}}) {
        CrowdFormation f;
        float scale = 0.0f;
        EXPECT_TRUE(f.UpdateRangeShow(c.n, &scale));
        EXPECT_NEAR(f.currentRange, c.radius, 1e-3f) << c.n;
        EXPECT_NEAR(scale, c.scale, 1e-3f) << c.n;
        EXPECT_EQ(f.startRange, 1.4f);
    }
    CrowdFormation f;
    EXPECT_FALSE(f.UpdateRangeShow(5));
    EXPECT_EQ(f.currentRange, 2.5f);  // five or fewer: R stays 2.5 at the start
    f.UpdateRangeShow(50);
    f.UpdateRangeShow(3);
    EXPECT_NEAR(f.currentRange, 5.5585f, 1e-3f);  // after a shrink, R keeps its last value
}

TEST(CrowdFormation, GroundHeightFollowsTheBackCentreAndFrontPoints) {
    const glm::vec3 B(0, 0, -2), C(0, 1, 0), F(0, 3, 2);
    struct Case {
        float z, y;
    };
    for (const Case c : {Case{-5.0f, 0.0f}, Case{-2.0f, 0.0f}, Case{-1.0f, 0.5f}, Case{0.0f, 1.0f},
                         Case{1.0f, 2.0f}, Case{2.0f, 3.0f}, Case{4.0f, 3.0f}}) {
        const glm::vec3 p = CrowdFormation::GroundPosition({0.3f, 9.0f, c.z}, B, C, F);
        EXPECT_NEAR(p.y, c.y, kEps) << c.z;
        EXPECT_EQ(p.x, 0.3f);
        EXPECT_EQ(p.z, c.z);
    }
    // Centre and front at one depth (no rays hit yet): no division by zero.
    const glm::vec3 flat = CrowdFormation::GroundPosition({0, 5, 0}, B, C, C);
    EXPECT_NEAR(flat.y, 1.0f, kEps);
}
