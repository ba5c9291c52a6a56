// Gate arithmetic with the 300 cap and the reserve, reserve bookkeeping on a loss, the choice of
// a new leader and of the unit that closes a hole, and the steering bounds.
#include "crowd/crowd_growth.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "crowd/crowd_steering.h"

using game::CrowdGrowth;
using game::CrowdSteering;
using game::MultiplyPlan;

TEST(CrowdGrowth, GatePlansFillTheCapAndCountTheRestInTheReserve) {
    struct Case {
        int visible, hidden, times;
        int cloners, remainderMember, remainderClones, firstReserve, visibleAdded, reserveAdded;
        bool overflow;
        int label;  // displayed size once every clone has joined
    };
    const Case cases[] = {
        // x3 on 10: every member clones twice, 20 clones, label 30.
        {10, 0, 3, 10, -1, 0, 10, 20, 0, false, 30},
        // x2 on 250: 50 members clone once, the 51st adds nothing, 199 go to the reserve.
        {250, 0, 2, 50, 50, 0, 51, 50, 199, false, 499},
        // x2 on 300 with 100 in reserve: the whole crowd into the reserve, 100 + 400.
        {300, 100, 2, 0, -1, 0, 0, 0, 400, true, 800},
        // x5 on 60: 240 clones, exactly full.
        {60, 0, 5, 60, -1, 0, 60, 240, 0, false, 300},
        // x5 on 100: 50 members clone four times, the 51st adds 0, 49 x 4 to the reserve.
        {100, 0, 5, 50, 50, 0, 51, 200, 196, false, 496},
        // x4 on 200: spare 100 = 33 x 3 + 1: the 34th member adds one clone.
        {200, 7, 4, 33, 33, 1, 34, 100, 166 * 3, false, 300 + 7 + 498},
    };
    for (const Case& c : cases) {
        const MultiplyPlan p = CrowdGrowth::PlanMultiply(c.visible, c.hidden, c.times, 300);
        SCOPED_TRACE(::testing::Message() << c.visible << " x" << c.times);
        EXPECT_EQ(p.cloners, c.cloners);
        EXPECT_EQ(p.remainderMember, c.remainderMember);
        EXPECT_EQ(p.remainderClones, c.remainderClones);
        EXPECT_EQ(p.firstReserveMember, c.firstReserve);
        EXPECT_EQ(p.visibleAdded, c.visibleAdded);
        EXPECT_EQ(p.reserveAdded, c.reserveAdded);
        EXPECT_EQ(p.overflow, c.overflow);
        EXPECT_EQ(c.visible + p.visibleAdded + c.hidden + p.reserveAdded, c.label);
        EXPECT_LE(c.visible + p.visibleAdded, 300);
    }
}

TEST(CrowdGrowth, MultipliersBelowTwoAddNothing) {
    for (int times : {1, 0, -3, std::numeric_limits<int>::min()}) {
        const MultiplyPlan p = CrowdGrowth::PlanMultiply(40, 5, times, 300);
        EXPECT_EQ(p.visibleAdded, 0) << times;
        EXPECT_EQ(p.reserveAdded, 0) << times;
        EXPECT_EQ(p.cloners, 0) << times;
        EXPECT_EQ(p.firstReserveMember, 40) << times;  // nobody puffs into the reserve either
    }
}

// A map may give a gate any number: the counts saturate instead of wrapping negative.
TEST(CrowdGrowth, AbsurdMultipliersSaturateTheReserve) {
    const int huge = std::numeric_limits<int>::max();
    const MultiplyPlan partial = CrowdGrowth::PlanMultiply(5, 0, huge, 300);
    EXPECT_EQ(partial.visibleAdded, 295);  // the first member fills the crowd
    EXPECT_EQ(partial.reserveAdded, CrowdGrowth::kMaxReserve);
    const MultiplyPlan full = CrowdGrowth::PlanMultiply(300, CrowdGrowth::kMaxReserve, huge, 300);
    EXPECT_EQ(full.reserveAdded, CrowdGrowth::kMaxReserve);
    EXPECT_EQ(CrowdGrowth::GrowReserve(CrowdGrowth::kMaxReserve, full.reserveAdded),
              CrowdGrowth::kMaxReserve);
    EXPECT_GT(CrowdGrowth::DisplayCount(300, CrowdGrowth::kMaxReserve), 0);
    EXPECT_EQ(CrowdGrowth::GrowReserve(7, 5), 12);
}

TEST(CrowdGrowth, ALossTakesTheExtraUnitsAUnitStoodForFromTheReserve) {
    EXPECT_EQ(CrowdGrowth::ReserveAfterLoss(10, 1), 10);
    EXPECT_EQ(CrowdGrowth::ReserveAfterLoss(10, 4), 7);
    EXPECT_EQ(CrowdGrowth::ReserveAfterLoss(2, 5), 0);
    EXPECT_EQ(CrowdGrowth::ReserveAfterLoss(0, 5), 0);
    EXPECT_TRUE(CrowdGrowth::CanRefill(299, 1, 300));
    EXPECT_FALSE(CrowdGrowth::CanRefill(300, 5, 300));
    EXPECT_FALSE(CrowdGrowth::CanRefill(10, 0, 300));
}

TEST(CrowdGrowth, NearestAndFarthestMembersWithTiesToTheEarlier) {
    const std::vector<glm::vec3> pos{{3, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 5, 0}, {-3, 0, 0}};
    EXPECT_EQ(CrowdGrowth::NearestIndex(pos, {0, 0, 0}), 1);     // 1 and 2 tie
    EXPECT_EQ(CrowdGrowth::NearestIndex(pos, {0, 4, 0}), 3);     // 3D distance
    EXPECT_EQ(CrowdGrowth::FarthestIndexXZ(pos, {0, 0, 0}), 0);  // 0 and 4 tie; height ignored
    EXPECT_EQ(CrowdGrowth::NearestIndex({}, {0, 0, 0}), -1);
}

TEST(CrowdSteering, AFullSwipeMovesTwentyFiveUnitsAndNoStepCrossesTheBounds) {
    EXPECT_FLOAT_EQ(CrowdSteering::Step(540.0f, 540.0f, 25.0f), 25.0f);
    EXPECT_FLOAT_EQ(CrowdSteering::Step(-54.0f, 540.0f, 25.0f), -2.5f);
    EXPECT_FLOAT_EQ(CrowdSteering::Step(10.0f, 0.0f, 25.0f), 0.0f);
    struct Case {
        float x, s;
        bool allowed;
    };
    for (const Case c : {Case{0, 7.9f, true}, Case{0, 8.0f, false}, Case{7.5f, 0.6f, false},
                         Case{7.5f, -0.6f, true}, Case{-7.9f, -0.2f, false}, Case{0, 25, false},
                         Case{5, 0, true}}) {
        EXPECT_EQ(CrowdSteering::Allowed(c.x, c.s), c.allowed) << c.x << " + " << c.s;
    }
}
