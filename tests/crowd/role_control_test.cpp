// A unit's contacts with static colliders of each tag, through the physics world: gates, speed
// pads, weapons, traps with and without a weapon, drops, neutral units and groups.
#include "content/add_speed.h"
#include "content/equipment.h"
#include "content/equipment_control.h"
#include "content/mutiple.h"
#include "crowd/crowd_fixture.h"
#include "crowd/role_animation_event.h"
#include "crowd/role_group.h"
#include "data/log_capture.h"
#include "engine/anim/animator.h"
#include "engine/core/trace.h"
#include "engine/physics/capsule_collider.h"
#include "temp_dir.h"

#include <fstream>
#include <nlohmann/json.hpp>

using namespace game;
using crowdtest::CrowdFixture;

namespace {

class UnitTest : public CrowdFixture {
  protected:
    // A static trigger of `tag` around the leader's world position.
    engine::BoxCollider* AtLeader(PlayerGroupControl* crowd, const std::string& tag,
                                  glm::vec3 size = {1, 2, 1}) {
        return Box(tag, crowd->role->GetTransform()->Position() + glm::vec3(0, 0.5f, 0), size);
    }
    // Ends the contact and starts it again (the collider leaves the world and comes back).
    void Retouch(engine::BoxCollider* box) {
        box->SetEnabled(false);
        Frames(2);
        box->SetEnabled(true);
        Frames(2);
    }
};

}  // namespace

TEST_F(UnitTest, TheLeaderTakesAGateOnceAndTheGateClosesItself) {
    PlayerGroupControl* crowd = MakeCrowd(4);
    engine::BoxCollider* gate = AtLeader(crowd, "Multiple", {16, 3, 0.5f});
    auto* m = gate->Owner()->AddComponent<Mutiple>();
    m->IninDoor(2);
    EXPECT_EQ(m->text, "x2");
    Frames(2);
    EXPECT_EQ(m->mutiple, 0);
    EXPECT_FALSE(gate->Enabled());
    Seconds(0.3f);
    EXPECT_EQ(crowd->GetGroupCount(), 8);  // only the leader read the gate, once
}

// On a screen drawing a few frames a second the crowd would move several units per frame and
// jump over a gate; the game's frame time cap makes it run slower instead.
TEST_F(UnitTest, ACrowdOnASlowScreenStillTakesTheGateOnItsWay) {
    game::ApplyEngineSettings();
    PlayerGroupControl* crowd = MakeCrowd(4);
    const glm::vec3 lead = crowd->role->GetTransform()->Position();
    for (float ahead : {10.0f, 21.3f, 32.7f}) {  // at several offsets from the frame grid
        engine::BoxCollider* gate =
            Box("Multiple", lead + glm::vec3(0, 0.5f, ahead), {16, 3, 0.6f});
        gate->Owner()->AddComponent<Mutiple>()->IninDoor(2);
    }
    crowd->TouchStart();
    for (int i = 0; i < 50; ++i) engine_->Frame(0.25);  // 4 frames a second
    EXPECT_GT(crowd->GetTransform()->Position().z, lead.z + 34.0f) << "the crowd ran past them";
    EXPECT_EQ(crowd->GetGroupCount(), 32);  // 4 x 2 x 2 x 2
}

TEST_F(UnitTest, AGateOfOneShowsX1AndStillCloses) {
    PlayerGroupControl* crowd = MakeCrowd(4);
    engine::BoxCollider* gate = AtLeader(crowd, "Multiple", {16, 3, 0.5f});
    auto* m = gate->Owner()->AddComponent<Mutiple>();
    m->IninDoor(1);
    EXPECT_EQ(m->text, "x1");
    Seconds(0.3f);
    EXPECT_FALSE(gate->Enabled());
    EXPECT_EQ(crowd->GetGroupCount(), 4);
}

TEST_F(UnitTest, AWeaponPickupArmsEveryUnitAndTheReserveOnce) {
    PlayerGroupControl* crowd = MakeCrowd(6);
    crowd->currentHideRoles = 3;
    engine::BoxCollider* box = AtLeader(crowd, "Equipment");
    auto* pickup = box->Owner()->AddComponent<Equipment>();
    engine::SceneObject* fx = engine::SceneObject::Create("PickFx", box->GetTransform());
    fx->SetActive(false);
    pickup->colliderFx = fx;
    Frames(2);
    EXPECT_FALSE(box->Owner()->ActiveSelf());
    EXPECT_TRUE(fx->ActiveSelf());
    EXPECT_EQ(fx->GetTransform()->Parent(), nullptr);  // outlives the pickup
    EXPECT_EQ(crowd->currentEquipment(), 6);
    EXPECT_EQ(crowd->equipmentHideRoles, 3);
    for (const auto& u : crowd->roleGroup) EXPECT_TRUE(u->isEquipment());
    // A refill from the reserve arrives armed.
    crowd->roleGroup[3]->curEquipment->SetActive(false);  // unarm it so it dies outright
    crowd->roleGroup[3]->Die(false);
    EXPECT_EQ(crowd->GetGroupCount(), 6);
    EXPECT_TRUE(crowd->roleGroup.back()->isEquipment());
    EXPECT_EQ(crowd->equipmentHideRoles, 2);
}

// Weapons knocked off at a trap fly free among the crowd for a moment while the finger steers
// it hard, a few units a frame: no unit may be flung off across the track by a flying piece.
TEST_F(UnitTest, WeaponsKnockedOffAmongASteeredCrowdFlingNoUnit) {
    PlayerGroupControl* crowd = MakeCrowd(30);
    crowd->GroupGainEquipment();
    ASSERT_EQ(crowd->currentEquipment(), 30);
    crowd->TouchStart();
    Frames(2);
    for (const auto& m : crowd->roleGroup) m->Die(true);  // each loses its weapon, keeps its life
    ASSERT_EQ(crowd->currentEquipment(), 0);
    ASSERT_EQ(crowd->GetGroupCount(), 30);
    float fastest = 0.0f, farthest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        crowd->TouchMove({i % 2 == 0 ? -110.0f : 110.0f, 0.0f});  // about 5 units a frame
        Frames(1);
        for (const auto& m : crowd->roleGroup) {
            fastest = std::max(fastest, glm::length(m->GetComponent<engine::RigidBody>()->Velocity()));
            farthest = std::max(farthest, CrowdFormation::DistanceXZ(m->GetTransform()->LocalPosition(),
                                                                     crowd->RingCentre()));
        }
    }
    EXPECT_LT(fastest, 5.0f);
    EXPECT_LT(farthest, crowd->formation.currentRange + 1.0f);
}

TEST_F(UnitTest, AnArmedUnitHitByATrapLosesOnlyItsWeaponThenIgnoresHitsForOneSecond) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    RoleControl* u = crowd->role.Get();
    u->GainEquipment();
    ASSERT_TRUE(u->isEquipment());
    // The sword (a "Wear" piece would be swapped for the wear object; tested below).
    engine::SceneObject* piece = u->GetTransform()->Find("Body/Hand/Sword")->Owner();
    u->curEquipment->SetActive(false);
    piece->SetActive(true);
    u->curEquipment = piece;
    engine::Transform* slot = piece->GetTransform()->Parent();

    engine::BoxCollider* trap = AtLeader(crowd, "Trap");
    Frames(2);
    EXPECT_FALSE(u->isDie);
    EXPECT_FALSE(u->isEquipment());
    EXPECT_TRUE(u->isInvincible);
    EXPECT_TRUE(crowd->isShake);
    EXPECT_EQ(crowd->GetGroupCount(), 1);
    // The weapon flies free, then goes back hidden into its slot 1 s later.
    EXPECT_EQ(piece->GetTransform()->Parent(), nullptr);
    EXPECT_TRUE(piece->GetComponent<EquipmentControl>()->IsFlying());

    Retouch(trap);  // a second hit within the second
    EXPECT_FALSE(u->isDie);
    Seconds(1.0f);
    EXPECT_FALSE(u->isInvincible);
    EXPECT_EQ(piece->GetTransform()->Parent(), slot);
    EXPECT_FALSE(piece->ActiveSelf());
    EXPECT_EQ(piece->GetComponent<engine::RigidBody>(), nullptr);

    Retouch(trap);  // unarmed and no longer protected
    EXPECT_TRUE(u->isDie);
    EXPECT_EQ(crowd->GetGroupCount(), 0);
}

TEST_F(UnitTest, AnEnemyHitTakesTheWeaponWithoutProtection) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    RoleControl* u = crowd->role.Get();
    u->GainEquipment();
    u->Die(false);
    EXPECT_FALSE(u->isDie);
    EXPECT_FALSE(u->isInvincible);
    u->Die(false);
    EXPECT_TRUE(u->isDie);
}

TEST_F(UnitTest, AWearPieceIsSwappedForTheWearObjectWhichFliesOff) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    RoleControl* u = crowd->role.Get();
    engine::SceneObject* shield = u->GetTransform()->Find("Body/Hand/Shield")->Owner();
    shield->SetActive(true);
    u->curEquipment = shield;
    u->Die(true);
    EXPECT_FALSE(shield->ActiveSelf());
    EXPECT_TRUE(u->wear->ActiveSelf());
    EXPECT_EQ(u->wear->GetTransform()->Parent(), nullptr);
    EXPECT_NE(u->wear->GetComponent<EquipmentControl>(), nullptr);
}

TEST_F(UnitTest, ADropTakesTheUnitOutOfTheCrowdAndItFallsThenDies) {
    PlayerGroupControl* crowd = MakeCrowd(5);
    RoleControl* u = crowd->roleGroup[2].Get();
    const glm::vec3 at = u->GetTransform()->Position();
    const float runDrag = u->rb->drag;
    ASSERT_GT(runDrag, 1.0f);  // what keeps a running unit from sliding
    Box("Drop", at + glm::vec3(0, 0.5f, 0), {0.4f, 2, 0.4f});
    Frames(2);
    EXPECT_TRUE(u->isDrop);
    EXPECT_EQ(u->GetTransform()->Parent(), nullptr);
    EXPECT_EQ(crowd->GetGroupCount(), 4);
    EXPECT_TRUE(u->rb->useGravity);
    Seconds(0.6f);
    const glm::vec3 now = u->GetTransform()->Position();
    EXPECT_LT(now.y, at.y - 1.2f);  // falling freely (about 1.7 in 0.6 s), straight down
    EXPECT_NEAR(now.x, u->DropPos.x, 1e-3f);
    EXPECT_NEAR(now.z, u->DropPos.z, 1e-3f);
    Seconds(0.5f);
    EXPECT_TRUE(u->isDie);
    EXPECT_FALSE(u->Owner()->ActiveSelf());
    EXPECT_EQ(crowd->GetGroupCount(), 4);  // the loss was counted once
    Seconds(1.5f);  // back in the pool, made ready for its next life
    EXPECT_EQ(u->rb->drag, runDrag);
}

TEST_F(UnitTest, ADropTrapKillsEvenAnArmedUnit) {
    PlayerGroupControl* crowd = MakeCrowd(2);
    RoleControl* u = crowd->roleGroup[1].Get();
    u->GainEquipment();
    Box("DropTrap", u->GetTransform()->Position() + glm::vec3(0, 0.5f, 0), {0.4f, 2, 0.4f});
    Frames(2);
    EXPECT_TRUE(u->isDie);
    EXPECT_EQ(crowd->GetGroupCount(), 1);
}

TEST_F(UnitTest, ASpeedPadRaisesEveryUnitsSpeedForItsDurationAndActsAgain) {
    PlayerGroupControl* crowd = MakeCrowd(3);
    Frames(1);  // the units' own first frame sets their speed
    engine::BoxCollider* box = AtLeader(crowd, "AddSpeed");
    auto* pad = box->Owner()->AddComponent<AddSpeed>();
    pad->duration = 0.5f;
    Frames(2);
    EXPECT_TRUE(crowd->isAddSpeed);
    for (const auto& u : crowd->roleGroup) EXPECT_FLOAT_EQ(u->moveSpeed, 30.0f);
    EXPECT_EQ(crowd->moveSpeedForward, 20.0f);  // the crowd's own speed is untouched
    Seconds(0.6f);
    EXPECT_FALSE(crowd->isAddSpeed);
    for (const auto& u : crowd->roleGroup) EXPECT_FLOAT_EQ(u->moveSpeed, 20.0f);
    Retouch(box);
    EXPECT_TRUE(crowd->isAddSpeed);
}

// A count typed wrong in a level's data is cut to what a crowd shows, and the load goes on.
TEST_F(UnitTest, ANeutralGroupOfAbsurdSizeIsCutToWhatACrowdShows) {
    MakeCrowd(1);
    engine::SceneObject* g = engine::SceneObject::Create("Neutral", level_->GetTransform());
    auto* group = g->AddComponent<RoleGroup>();
    group->count = 1000000000;
    group->range = 3.0f;
    testing_support::LogCapture log;
    Frames(2);
    EXPECT_EQ(group->roleGroup.size(), static_cast<size_t>(RoleGroup::kMaxCount));
    const auto errors = log.Texts(spdlog::level::err);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Neutral: a neutral group of 1000000000 units"), std::string::npos)
        << errors[0];
}

TEST_F(UnitTest, ANeutralGroupJoinsOnlyWhenARunningUnitTouchesIt) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    engine::SceneObject* g = engine::SceneObject::Create("Neutral", level_->GetTransform());
    g->GetTransform()->SetPosition({0, 0, 30});
    auto* group = g->AddComponent<RoleGroup>();
    group->count = 3;
    group->range = 2.0f;
    Frames(2);
    ASSERT_EQ(group->roleGroup.size(), 3u);
    for (const auto& m : group->roleGroup) {
        EXPECT_EQ(m->roleType, RoleType::None);
        EXPECT_EQ(m->Owner()->Tag(), "Role");
        EXPECT_TRUE(m->parent == group);
    }
    // A standing crowd touching it: nothing.
    RoleControl* first = group->roleGroup[0].Get();
    crowd->rotateMoveParent->GetTransform()->SetPosition(
        first->GetTransform()->Position() - crowd->role->GetTransform()->LocalPosition());
    Frames(3);
    EXPECT_EQ(crowd->GetGroupCount(), 1);
    // Away, then back while running: the whole group comes over.
    crowd->rotateMoveParent->GetTransform()->SetPosition({0, 0, 0});
    Frames(3);
    crowd->TouchStart();
    crowd->isMove = false;  // the units run; the block holds still so the contact stays put
    const std::string trace = testing_support::ProcessTempDir() + "join_trace.jsonl";
    ASSERT_TRUE(engine::Trace::Open(trace));
    crowd->rotateMoveParent->GetTransform()->SetPosition(
        first->GetTransform()->Position() - crowd->role->GetTransform()->LocalPosition());
    Frames(3);
    engine::Trace::Close();
    EXPECT_EQ(crowd->GetGroupCount(), 4);
    // The trace says where the three came from.
    std::ifstream in(trace);
    std::vector<nlohmann::json> joins;
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        if (j["ev"] == "join") joins.push_back(j);
    }
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0]["joined"], 3);
    EXPECT_EQ(joins[0]["visibleBefore"], 1);
    EXPECT_EQ(joins[0]["visibleAfter"], 4);
    EXPECT_EQ(joins[0]["hiddenBefore"], 0);  // a full crowd would take them into its reserve
    EXPECT_EQ(joins[0]["hiddenAfter"], 0);
    for (const auto& m : group->roleGroup) {
        EXPECT_EQ(m->roleType, RoleType::Player);
        EXPECT_TRUE(m->parent == crowd);
    }
    // Touching them again adds nothing.
    group->GroupJoin(crowd);
    EXPECT_EQ(crowd->GetGroupCount(), 4);
}

// The finish is the player's crowd's: neutral units standing in it (a level built so) do not
// end the level, and the crowd still does. A weapon pickup is taken by whoever touches it.
TEST_F(UnitTest, NeutralUnitsStandingInTheFinishLeaveItToTheCrowd) {
    PlayerGroupControl* crowd = MakeCrowd(2);
    engine::SceneObject* g = engine::SceneObject::Create("Neutral", level_->GetTransform());
    g->GetTransform()->SetPosition({0, 0, 30});
    auto* group = g->AddComponent<RoleGroup>();
    group->count = 3;
    group->range = 2.0f;
    engine::BoxCollider* finish = Box("Target", {0, 0.5f, 30}, {6, 2, 6});
    // A weapon pickup is anybody's: the neutral units standing in one take it.
    engine::BoxCollider* weapon = Box("Equipment", {0, 0.5f, 30}, {6, 2, 6});
    weapon->Owner()->AddComponent<Equipment>();
    Frames(3);
    ASSERT_EQ(group->roleGroup.size(), 3u);
    EXPECT_TRUE(finish->Owner()->ActiveSelf());
    EXPECT_FALSE(weapon->Owner()->ActiveSelf());
    engine::BoxCollider* own = AtLeader(crowd, "Target");
    Frames(2);
    EXPECT_FALSE(own->Owner()->ActiveSelf());
}

TEST_F(UnitTest, ALoneNeutralUnitJoinsByItself) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    engine::SceneObject* o = engine::Instantiate(std::string_view("RolePrefabs/Role"));
    o->GetTransform()->SetPosition(crowd->role->GetTransform()->Position() + glm::vec3(0.3f, 0, 0));
    Frames(2);
    EXPECT_EQ(crowd->GetGroupCount(), 1);  // not running
    crowd->role->HandleContact(o);         // the same contact while running
    EXPECT_EQ(crowd->GetGroupCount(), 1);
    crowd->role->StartMove();
    crowd->role->HandleContact(o);
    EXPECT_EQ(crowd->GetGroupCount(), 2);
    EXPECT_EQ(o->Tag(), "Player");
}

TEST_F(UnitTest, DancingIsFinalAndStopMoveKeepsTheDance) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    RoleControl* u = crowd->role.Get();
    u->StartMove();
    EXPECT_EQ(u->status, AnimationStatus::Run);
    EXPECT_EQ(u->lastTrigger, "Run");
    u->Dance();
    EXPECT_EQ(u->status, AnimationStatus::Dance);
    EXPECT_TRUE(u->lastTrigger == "Dance1" || u->lastTrigger == "Dance2");
    u->StopMove();
    EXPECT_FALSE(u->isMove);
    EXPECT_EQ(u->status, AnimationStatus::Dance);
    u->StartMove();
    EXPECT_FALSE(u->isMove);
    EXPECT_EQ(u->status, AnimationStatus::Dance);
    // Not dancing: StopMove idles and zeroes the own speed.
    RoleControl* v =
        engine::Instantiate(std::string_view("RolePrefabs/Role"))->GetComponent<RoleControl>();
    v->moveSpeed = 20.0f;
    v->StopMove();
    EXPECT_EQ(v->status, AnimationStatus::Idle);
    EXPECT_EQ(v->moveSpeed, 0.0f);
    EXPECT_EQ(v->lastTrigger, "Idle");
}

namespace {

// An enemy crowd stand-in: hands its fighting units one target.
class Foes : public GroupControlBase {
  public:
    engine::Ref<RoleControl> target;
    RoleControl* GetRandomEnermy() override { return target.Get(); }
};

}  // namespace

TEST_F(UnitTest, AFightingEnemyChasesItsTargetAndIdlesWithoutOne) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    engine::SceneObject* g = engine::SceneObject::Create("Foes");
    g->GetTransform()->SetPosition({0, 0, 20});
    auto* foes = g->AddComponent<Foes>();
    RoleControl* e = engine::Instantiate(std::string_view("RolePrefabs/Role"), g->GetTransform())
                         ->GetComponent<RoleControl>();
    e->JoinGroup(RoleType::Enermy, {0, 180, 0}, nullptr, {}, 1.0f);
    e->SetParent(foes);
    Frames(1);
    EXPECT_EQ(e->Owner()->Tag(), "Enermy");
    e->StartFight();  // no target yet
    EXPECT_EQ(e->status, AnimationStatus::Attack);
    Frames(1);
    EXPECT_EQ(e->status, AnimationStatus::Idle);
    foes->target = crowd->role.Get();
    e->fightTarget = crowd->role.Get();
    const float d0 =
        glm::distance(e->GetTransform()->Position(), crowd->role->GetTransform()->Position());
    Seconds(0.25f);
    const float d1 =
        glm::distance(e->GetTransform()->Position(), crowd->role->GetTransform()->Position());
    EXPECT_NEAR(d0 - d1, 20.0f * 0.25f, 0.5f);          // at its chase speed of 20
    EXPECT_LT(e->GetTransform()->Forward().z, -0.99f);  // turned toward the crowd behind it
}

TEST_F(UnitTest, RecyclingRenewsTheUnitForItsNextLife) {
    PlayerGroupControl* crowd = MakeCrowd(3);
    RoleControl* u = crowd->roleGroup[2].Get();
    u->GainEquipment();
    u->curEquipment->SetActive(false);  // unarmed, so the next hit kills
    u->isUPSlope = true;
    u->numRole = 4;
    u->Die(false);
    Seconds(1.6f);
    EXPECT_EQ(u->roleType, RoleType::None);
    EXPECT_EQ(u->status, AnimationStatus::None);
    EXPECT_FALSE(u->isDie || u->isMove || u->isLead || u->isUPSlope || u->isUpDown);
    EXPECT_EQ(u->numRole, 1);
    EXPECT_EQ(u->finalMoveSpeed, 23.0f);
    EXPECT_FALSE(u->isEquipment());
    EXPECT_TRUE(u->m_collider->isTrigger);  // a unit of no side is a trigger again
    EXPECT_TRUE(u->m_collider->Enabled());
    EXPECT_EQ(u->wear->GetTransform()->Parent(), u->GetTransform()->GetChild(0));
    EXPECT_EQ(u->wear->GetTransform()->LocalPosition(), glm::vec3(0, 1, 0));
    EXPECT_EQ(u->dieFx->GetTransform()->Parent(), u->GetTransform());
    EXPECT_FALSE(u->dieFx->ActiveSelf());
    EXPECT_EQ(u->Owner()->Tag(), "Player");  // the tag is left as it was
    EXPECT_FALSE(u->Owner()->ActiveSelf());  // back in the pool
}

TEST_F(UnitTest, AnUpgradePurchaseAddsUnitsThatRiseInTheNextFrame) {
    PlayerGroupControl* crowd = MakeCrowd(3);
    G::dc.gd.upgradeData.upgradeCountLevels.push_back({2, 6, 0});
    G::dc.gd.upgradeData.upgradeAttackLevels.push_back({2, 1.5f, 0});
    engine::Prefs::SetInt(G::UPGRADE_ROLECOUNT_LEVEL, 2);
    engine::Prefs::SetInt(G::UPGRADE_ROLEATTACK_LEVEL, 2);
    crowd->UpdateGroupByUI();
    EXPECT_EQ(crowd->GetGroupCount(), 6);
    EXPECT_EQ(crowd->_unactive_role.size(), 3u);
    EXPECT_EQ(crowd->roleAtk, 1.5f);
    for (const auto& m : crowd->roleGroup) EXPECT_EQ(m->m_atk, 1.5f);
    RoleControl* added = crowd->roleGroup.back().Get();
    EXPECT_FALSE(added->Owner()->ActiveSelf());
    Frames(1);
    EXPECT_TRUE(added->Owner()->ActiveSelf());
    EXPECT_TRUE(crowd->_unactive_role.empty());
    Seconds(0.5f);
    EXPECT_NEAR(added->GetTransform()->LocalPosition().y, crowd->LimitCenterY(), 1e-4f);
}

TEST_F(UnitTest, TheAttackRunClipClosesTheAttackWindowBetweenItsEvents) {
    PlayerGroupControl* crowd = MakeCrowd(1);
    RoleControl* u = crowd->role.Get();
    ASSERT_TRUE(u->m_animator);
    ASSERT_TRUE(u->animationEvent);
    Frames(1);
    EXPECT_TRUE(u->animationEvent->isCanAtk);
    u->StartFight();
    bool closed = false;
    for (int i = 0; i < 40 && !closed; ++i) {
        Frames(1);
        closed = !u->animationEvent->isCanAtk;
    }
    EXPECT_TRUE(closed);  // AttackStart fired
    Seconds(0.4f);
    EXPECT_TRUE(u->animationEvent->isCanAtk);  // and AttackEnd
}
