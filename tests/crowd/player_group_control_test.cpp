// The player's crowd in a running scene: set-up and starting size, gates with the cap and the
// reserve, loss with refill and new leader, running and steering, and the trace it writes.
#include <algorithm>
#include <fstream>

#include "crowd/crowd_fixture.h"
#include "crowd/crowd_growth.h"
#include "crowd/role_die_fx_all.h"
#include "engine/core/trace.h"
#include "engine/render/material.h"
#include "engine/ui/ui_image.h"
#include "game/game_manager.h"
#include "ui/play_ui.h"
#include "temp_dir.h"
#include "ui/shopping_ui.h"

using namespace game;
using crowdtest::CrowdFixture;

namespace {

class CrowdTest : public CrowdFixture {};

}  // namespace

TEST_F(CrowdTest, SetUpMakesTheTrackParentAndFillsTheStartingSizeFromTheCentreOut) {
    PlayerGroupControl* crowd = MakeCrowd(3);
    ASSERT_EQ(crowd->GetGroupCount(), 3);
    ASSERT_TRUE(crowd->role);
    EXPECT_TRUE(crowd->role->isLead);
    EXPECT_EQ(crowd->role->Owner()->Name(), "Leader");
    EXPECT_EQ(crowd->GetTransform()->Parent()->Owner()->Name(), "moveRotate");
    EXPECT_TRUE(crowd->cameraTarget);
    EXPECT_TRUE(crowd->lookTarget);
    EXPECT_EQ(crowd->numbers, "3");
    // The first two joiners: ring 2 (radius 1) at direction 0, then at direction 2 (48°).
    const glm::vec3 a = crowd->roleGroup[1]->GetTransform()->LocalPosition();
    const glm::vec3 b = crowd->roleGroup[2]->GetTransform()->LocalPosition();
    EXPECT_NEAR(a.x, 1.0f, 1e-3f);
    EXPECT_NEAR(a.z, 0.0f, 1e-3f);
    EXPECT_NEAR(b.x, std::cos(48.0f * engine::kDeg2Rad), 1e-3f);
    EXPECT_NEAR(b.z, std::sin(48.0f * engine::kDeg2Rad), 1e-3f);
    for (const auto& m : crowd->roleGroup) {
        EXPECT_EQ(m->Owner()->Tag(), "Player");
        EXPECT_EQ(m->Owner()->Layer(), 8);
        EXPECT_EQ(m->roleType, RoleType::Player);
        EXPECT_TRUE(m->parent == crowd);
        EXPECT_FALSE(m->m_collider->isTrigger);  // player units are solid
    }
    EXPECT_EQ(std::count_if(crowd->roleGroup.begin(), crowd->roleGroup.end(),
                            [](const auto& m) { return m->isLead; }),
              1);
}

TEST_F(CrowdTest, TimesThreeOnTenUnitsAddsTwoClonesPerMemberOverTime) {
    PlayerGroupControl* crowd = MakeCrowd(10);
    ASSERT_EQ(crowd->GetGroupCount(), 10);
    crowd->MultipleGroup(3);
    EXPECT_EQ(crowd->moveSpeedForward, 15.0f);  // the brief slow-down at the gate
    EXPECT_EQ(crowd->GetGroupCount(), 10);      // clones come in a later frame
    Frames(1);                                  // 0.0167 s: the first clone of every member
    EXPECT_EQ(crowd->GetGroupCount(), 20);
    Frames(2);
    EXPECT_EQ(crowd->GetGroupCount(), 20);  // the second comes 0.05 s after the first
    Frames(2);
    EXPECT_EQ(crowd->GetGroupCount(), 30);
    EXPECT_EQ(crowd->numbers, "30");
    EXPECT_EQ(crowd->currentHideRoles, 0);
    Seconds(0.2f);
    EXPECT_EQ(crowd->moveSpeedForward, 20.0f);
    // Clones rise in place from one unit below, with smoke, and end at the crowd's height.
    Seconds(0.5f);
    for (const auto& m : crowd->roleGroup) {
        EXPECT_NEAR(m->GetTransform()->LocalPosition().y, crowd->LimitCenterY(), 1e-4f);
        EXPECT_TRUE(m->m_collider->Enabled());
    }
}

TEST_F(CrowdTest, GatesOverflowingTheCapFillItAndCountTheRestInTheReserve) {
    struct Case {
        int start, hidden, times, visible, label;
    };
    for (const Case c : {Case{250, 0, 2, 300, 499}, Case{300, 100, 2, 300, 800}}) {
        SCOPED_TRACE(c.start);
        PlayerGroupControl* crowd = MakeCrowd(c.start);
        ASSERT_EQ(crowd->GetGroupCount(), c.start);
        crowd->currentHideRoles = c.hidden;
        crowd->MultipleGroup(c.times);
        Seconds(0.3f);
        EXPECT_EQ(crowd->GetGroupCount(), c.visible);
        EXPECT_EQ(crowd->numbers, std::to_string(c.label));
        EXPECT_EQ(crowd->DisplayCount(), c.label);
        engine::Destroy(level_);
        Frames(3);  // the dead units go back to nothing; the pool refills on demand
    }
}

TEST_F(CrowdTest, ASecondGateWithinHalfASecondDoesNothing) {
    PlayerGroupControl* crowd = MakeCrowd(5);
    crowd->MultipleGroup(2);
    Seconds(0.2f);
    ASSERT_EQ(crowd->GetGroupCount(), 10);
    crowd->MultipleGroup(3);
    Seconds(0.2f);
    EXPECT_EQ(crowd->GetGroupCount(), 10);
    Seconds(0.2f);  // past the cooldown
    crowd->MultipleGroup(2);
    Seconds(0.2f);
    EXPECT_EQ(crowd->GetGroupCount(), 20);
}

TEST_F(CrowdTest, ALossIsRefilledFromTheReserve) {
    PlayerGroupControl* crowd = MakeCrowd(20);
    crowd->currentHideRoles = 5;
    RoleControl* victim = crowd->roleGroup[7].Get();
    victim->Die(false);
    EXPECT_TRUE(victim->isDie);
    EXPECT_FALSE(victim->Owner()->ActiveSelf());
    EXPECT_EQ(crowd->GetGroupCount(), 20);  // the refill joined at once
    EXPECT_EQ(crowd->currentHideRoles, 4);
    EXPECT_EQ(crowd->numbers, "24");
    EXPECT_TRUE(std::find(crowd->roleGroup.begin(), crowd->roleGroup.end(), victim) ==
                crowd->roleGroup.end());
    // A second death of the same unit changes nothing.
    victim->Die(false);
    crowd->ReduceMember(victim);
    EXPECT_EQ(crowd->currentHideRoles, 4);
    // Recycled after 1.5 s: back in the pool as a unit of no side.
    Seconds(1.6f);
    EXPECT_EQ(victim->roleType, RoleType::None);
    EXPECT_FALSE(victim->isDie);
    EXPECT_EQ(victim->finalMoveSpeed, 23.0f);
}

TEST_F(CrowdTest, ALostLeaderIsReplacedByTheNearestMember) {
    PlayerGroupControl* crowd = MakeCrowd(8);
    RoleControl* old = crowd->role.Get();
    std::vector<glm::vec3> pos;
    for (size_t i = 1; i < crowd->roleGroup.size(); ++i) {
        pos.push_back(crowd->roleGroup[i]->GetTransform()->Position());
    }
    const int expected = 1 + CrowdGrowth::NearestIndex(pos, old->GetTransform()->Position());
    RoleControl* next = crowd->roleGroup[expected].Get();
    old->Die(false);
    EXPECT_TRUE(crowd->role == next);
    EXPECT_TRUE(next->isLead);
    EXPECT_EQ(crowd->GetGroupCount(), 7);
    Frames(1);
    const glm::vec3 lp = next->GetTransform()->LocalPosition();
    EXPECT_EQ(lp.x, 0.0f);  // pinned to the crowd's origin
    EXPECT_EQ(lp.z, 0.0f);
    for (const auto& m : crowd->roleGroup) {
        if (m.Get() != next) {
            EXPECT_TRUE(m->Target == next->GetTransform());
        }
    }
}

TEST_F(CrowdTest, AnEmptiedCrowdKeepsItsLeaderReferenceAndLosesTheLevel) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    RoleControl* only = crowd->role.Get();
    crowd->isMove = true;
    only->Die(false);
    EXPECT_EQ(crowd->GetGroupCount(), 0);
    EXPECT_TRUE(crowd->role == only);
    EXPECT_FALSE(crowd->isMove);  // the level stopped the crowd
    EXPECT_TRUE(crowd->control->isShowResult);
    crowd->TouchStart();  // a lost crowd stays where it stopped
    EXPECT_FALSE(crowd->isMove);
    EXPECT_TRUE(crowd->Enabled());
    Seconds(1.1f);
    EXPECT_FALSE(crowd->Enabled());  // the result: the crowd's per-frame work is off
}

TEST_F(CrowdTest, AUnitDyingBeforeItsClonesComeLosesTheLevelWithNoCloneLeft) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    crowd->isMove = true;
    crowd->MultipleGroup(3);
    crowd->role->Die(false);  // a trap just behind the gate
    Seconds(0.5f);
    EXPECT_EQ(crowd->GetGroupCount(), 0);
    EXPECT_TRUE(crowd->isFail);
}

TEST_F(CrowdTest, AUnitJoiningACrowdWhoseLeaderDiedLeadsIt) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    RoleControl* old = crowd->role.Get();
    crowd->isFight = true;  // in the boss phase a lost leader has no successor picked
    old->Die(false);
    crowd->isFight = false;
    RoleControl* clone = crowd->SpawnClone({0.0f, 0.0f, 0.0f}, 0.0f);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(crowd->role == clone);
    EXPECT_TRUE(clone->isLead);
    // The same for a unit out of the reserve, when the lone leader dies.
    crowd->currentHideRoles = 3;
    clone->Die(false);
    ASSERT_EQ(crowd->GetGroupCount(), 1);
    EXPECT_TRUE(crowd->role == crowd->roleGroup[0]);
    EXPECT_TRUE(crowd->role->isLead);
}

// A clone placed inside the disc stays where it was put, however far the crowd has run: the
// pull-in is for members outside the disc.
TEST_F(CrowdTest, AClonePlacedInsideTheDiscStaysWhereItIsPut) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    crowd->TouchStart();
    Seconds(3.0f);  // 60 units down the track
    const float R = crowd->formation.currentRange;
    const glm::vec3 at(0.8f * R, crowd->LimitCenterY(), 0.0f);
    RoleControl* clone = crowd->role->MultipleRole(at, 0.0f);
    ASSERT_NE(clone, nullptr);
    Frames(3);
    EXPECT_NEAR(clone->GetTransform()->LocalPosition().x, at.x, 1e-3f);
    EXPECT_NEAR(clone->GetTransform()->LocalPosition().z, at.z, 1e-3f);
}

TEST_F(CrowdTest, AtTheFinishMarkerTheCrowdStopsForGood) {
    auto* gm = engine::SceneObject::Create("GameManager")->AddComponent<game::GameManager>();
    gm->playUI = engine::SceneObject::Create("PlayCanvas")->AddComponent<game::PlayUI>();
    auto* fill = engine::SceneObject::Create("Fill")->AddComponent<engine::UiImage>();
    fill->SetFillAmount(0.0f);
    gm->playUI->progressFill = fill;
    PlayerGroupControl* crowd = MakeCrowd(5);
    Box("Target", {0, 1, 10}, {20, 2, 0.5f});
    crowd->TouchStart();
    Seconds(1.0f);
    // The front units touch the marker while the centre is still short of it: the bar is full.
    EXPECT_LT(crowd->curMoveDistance, 10.0f);
    EXPECT_EQ(fill->fillAmount, 1.0f);
    EXPECT_FALSE(crowd->isMove);
    EXPECT_TRUE(crowd->isFight);
    EXPECT_FALSE(crowd->range->Owner()->ActiveSelf());  // the ground ring goes
    const float stopped = crowd->curMoveDistance;
    EXPECT_LT(stopped, 12.0f);
    crowd->TouchStart();  // a new press no longer starts it
    crowd->TouchMove({54.0f, 0.0f});
    Seconds(0.5f);
    EXPECT_FALSE(crowd->isMove);
    EXPECT_EQ(crowd->curMoveDistance, stopped);
    EXPECT_EQ(crowd->GetTransform()->LocalPosition().x, 0.0f);
}

TEST_F(CrowdTest, TheCrowdRunsTwentyUnitsPerSecondAndSteersWithinTheTrack) {
    PlayerGroupControl* crowd = MakeCrowd(5);
    crowd->TouchStart();
    for (const auto& m : crowd->roleGroup) EXPECT_EQ(m->status, AnimationStatus::Run);
    Seconds(1.0f);
    EXPECT_NEAR(crowd->curMoveDistance, 20.0f, 0.01f);
    EXPECT_NEAR(crowd->rotateMoveParent->GetTransform()->Position().z, 20.0f, 0.01f);

    crowd->TouchMove({54.0f, 300.0f});  // a tenth of the screen: 2.5 units; y ignored
    EXPECT_NEAR(crowd->GetTransform()->LocalPosition().x, 2.5f, 1e-4f);
    for (int i = 0; i < 10; ++i) crowd->TouchMove({54.0f, 0.0f});
    EXPECT_NEAR(crowd->GetTransform()->LocalPosition().x, 7.5f, 1e-4f);  // the step to 10 dropped
    crowd->TouchMove({-540.0f, 0.0f});  // a full swipe would land at -17.5: dropped whole
    EXPECT_NEAR(crowd->GetTransform()->LocalPosition().x, 7.5f, 1e-4f);
    crowd->isXMove = false;
    crowd->TouchMove({-54.0f, 0.0f});
    EXPECT_NEAR(crowd->GetTransform()->LocalPosition().x, 7.5f, 1e-4f);
}

// The crowd's set-up gives the steering its gain, whatever value its level was saved with.
TEST_F(CrowdTest, TheSetUpGivesTheSteeringItsGain) {
    engine::SceneObject* level = engine::Instantiate(std::string_view("T/Level"));
    ASSERT_NE(level, nullptr);
    auto* crowd = level->GetComponentInChildren<PlayerGroupControl>();
    ASSERT_NE(crowd, nullptr);
    crowd->moveSpeedRight = 10.0f;  // before the crowd's first frame
    Frames(1);
    crowd->TouchStart();
    crowd->TouchMove({54.0f, 0.0f});  // a tenth of the screen
    EXPECT_NEAR(crowd->GetTransform()->LocalPosition().x, 2.5f, 1e-4f);
}

TEST_F(CrowdTest, TheTraceRecordsTheCrowdEveryHalfSecondAndEveryGate) {
    const std::string path = testing_support::ProcessTempDir() + "crowd_trace.jsonl";
    ASSERT_TRUE(engine::Trace::Open(path));
    PlayerGroupControl* crowd = MakeCrowd(4);
    crowd->TouchStart();
    Seconds(1.0f);
    crowd->MultipleGroup(3);
    Seconds(0.2f);
    crowd->roleGroup[2]->Die(false);
    engine::Trace::Close();
    std::ifstream in(path);
    std::string line;
    int crowdEvents = 0, gates = 0, losses = 0;
    while (std::getline(in, line)) {
        const auto j = nlohmann::json::parse(line);
        if (j["ev"] == "crowd") {
            ++crowdEvents;
            EXPECT_TRUE(j.contains("x") && j.contains("dist") && j.contains("visible") &&
                        j.contains("hidden"));
        } else if (j["ev"] == "gate") {
            ++gates;
            EXPECT_EQ(j["mul"], 3);
            EXPECT_EQ(j["visibleBefore"], 4);
            EXPECT_EQ(j["visibleAfter"], 12);
            EXPECT_EQ(j["hiddenAfter"], 0);
        } else if (j["ev"] == "loss") {
            ++losses;
            EXPECT_EQ(j["visible"], 11);
        }
    }
    EXPECT_EQ(crowdEvents, 2);
    EXPECT_EQ(gates, 1);
    EXPECT_EQ(losses, 1);
}

TEST_F(CrowdTest, AHoleIsClosedByTheOutermostUnit) {
    PlayerGroupControl* crowd = MakeCrowd(12);
    // Put one unit far out, then free an inner place: the outer one walks into it.
    RoleControl* far = crowd->roleGroup[11].Get();
    far->GetTransform()->SetLocalPosition({0.0f, 0.0f, -2.9f});
    crowd->roleGroup[1]->Die(false);
    Seconds(1.0f);
    const glm::vec3 p = far->GetTransform()->LocalPosition();
    EXPECT_LT(CrowdFormation::DistanceXZ(p, crowd->RingCentre()), 2.5f);
    // It stands in a place the search found free: no other member within 1.2 of it... except
    // where physics nudged a neighbour; so only the distance to the centre is checked.
}

TEST_F(CrowdTest, SeveralLossesInOneFrameStillPullTheOutermostUnitAtWalkingPace) {
    PlayerGroupControl* crowd = MakeCrowd(12);
    RoleControl* far = crowd->roleGroup[11].Get();
    const glm::vec3 from(0.0f, 0.0f, -2.9f);
    far->GetTransform()->SetLocalPosition(from);
    // Each loss closes a hole, and each time the same unit is the outermost.
    for (int i = 1; i <= 3; ++i) crowd->roleGroup[i]->Die(false);
    Seconds(0.1f);
    const float walked = CrowdFormation::DistanceXZ(far->GetTransform()->LocalPosition(), from);
    EXPECT_GT(walked, 0.3f);
    // 10 a second, not once per pull (before, it walked the whole 2.9 in this time). Only in
    // the frame of the losses does each pull take its first step.
    EXPECT_LT(walked, 1.4f);
}

TEST_F(CrowdTest, TheCrowdWearsTheChosenSkinAndItsDeathEffect) {
    engine::SceneObject* shop = engine::SceneObject::Create("CanvasShopping");
    auto* ui = shop->AddComponent<ShoppingUI>();
    for (int i = 0; i < 4; ++i) {
        ui->skin1.push_back(engine::Materials::Load("Materials/Skin" + std::to_string(i)));
    }
    auto* fx = engine::SceneObject::Create("RoleDieFxAll")->AddComponent<RoleDieFxAll>();
    for (int i = 0; i < 4; ++i) fx->DieFxAll.emplace_back("Fx/Die" + std::to_string(i));
    engine::Prefs::SetInt(G::SKIN, 2);
    PlayerGroupControl* crowd = MakeCrowd(3);
    EXPECT_EQ(crowd->groupMaterial, ui->skin1[2]);
    EXPECT_EQ(crowd->dieFx.Path(), "Fx/Die2");
    for (const auto& m : crowd->roleGroup) {
        EXPECT_EQ(m->material, ui->skin1[2]);
        ASSERT_TRUE(m->dieFx);
        EXPECT_FALSE(m->dieFx->ActiveSelf());
    }
    // A skin number the shop does not have: reported, and the starting skin is worn.
    engine::Destroy(level_);
    Frames(1);
    engine::Prefs::SetInt(G::SKIN, 9);
    crowd = MakeCrowd(1);
    EXPECT_EQ(crowd->groupMaterial, ui->skin1[0]);
}

TEST_F(CrowdTest, OnASlopeTheCrowdFollowsTheGroundFoundByItsRays) {
    PlayerGroupControl* crowd = MakeCrowd(6, "T/SlopeLevel");
    ASSERT_TRUE(crowd->frontPoint && crowd->centerPoint && crowd->backPoint);
    EXPECT_NEAR(crowd->testBallF->LocalPosition().z, crowd->formation.currentRange, 1e-4f);
    crowd->TouchStart();
    Seconds(0.2f);
    EXPECT_NEAR(crowd->centerPoint->Position().y, 0.0f, 1e-3f);  // flat ground under it
    Seconds(0.8f);  // 20 units on: past the slope marker, halfway up the ramp
    ASSERT_TRUE(crowd->role->isUPSlope);
    const float ground = crowd->centerPoint->LocalPosition().y;
    EXPECT_GT(ground, 0.2f);
    // The rays run late in the frame, so the heights lag one frame of climbing (20 x 1/60 x 0.2).
    EXPECT_NEAR(crowd->role->GetTransform()->LocalPosition().y, ground, 0.1f);
    // A member on the slope takes the height between the ground points under its depth.
    for (const auto& m : crowd->roleGroup) {
        if (!m->isUPSlope) continue;
        const glm::vec3 p = m->GetTransform()->LocalPosition();
        const glm::vec3 expect = crowd->ResetPostion(p);
        EXPECT_NEAR(p.y, expect.y, 0.1f);
    }
}
