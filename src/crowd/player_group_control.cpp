/*
 * Runs a crowd of units along a track: it fills the crowd to its starting size, moves and steers
 * it, packs the members into a disc, grows it at gates and closes the gaps when units are lost.
 * Visible units stand in roleGroup up to limitMaxRoles, and the rest are only the number
 * currentHideRoles. Units join through AddNewMember and leave through ReduceMember, which keep the
 * leader, the radius and the label in step. The track parent carries the run forward, while
 * steering shifts the crowd's own transform inside it. Work spread over time runs in routines that
 * check their unit again each frame, because it may die or change crowd meanwhile.
 */
#include "crowd/player_group_control.h"

#include <algorithm>
#include <cmath>

#include "common/audio_manager.h"
#include "common/common_tools.h"
#include "common/object_pool_manager.h"
#include "crowd/crowd_growth.h"
#include "crowd/crowd_steering.h"
#include "crowd/fixed_follow_camera.h"
#include "crowd/role_control.h"
#include "crowd/role_die_fx_all.h"
#include "data/g.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/physics/physics.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/text_label.h"
#include "engine/tween/tweens.h"
#include "game/game_manager.h"
#include "game/level_control.h"
#include "ui/play_ui.h"
#include "ui/shopping_ui.h"

namespace game {

namespace {

constexpr const char* kSupplement = "Supplement";
// The rays start kRayHeight above the crowd's origin, so with an unscaled crowd they reach 2 units
// below it (10 - 12 = -2).
constexpr float kRayLength = 12.0f;
constexpr float kRayHeight = 10.0f;

engine::Transform* MakeChild(const char* name, engine::Transform* parent) {
    return engine::SceneObject::Create(name, parent)->GetTransform();
}

// The target takes the height of `from`, so a pull changes x and z only and never fights whatever
// sets the unit's height on a slope.
glm::vec3 XZToward(const glm::vec3& from, const glm::vec3& to, float maxDelta) {
    const glm::vec3 flatTo(to.x, from.y, to.z);
    return engine::MoveTowards(from, flatTo, maxDelta);
}

}  // namespace

// ---- creation and set-up ------------------------------------------------------------------------

void PlayerGroupControl::OnCreate() {
    control = Owner()->GetComponentInParent<LevelControl>();
    // Spare units so the first upgrade purchases need no new instances.
    for (int i = 0; i < kSpareUnits; ++i) {
        engine::SceneObject* o = engine::Instantiate(_bk_role_prefab, GetTransform());
        // A failed instantiation ends the stocking early; GetBkRole instantiates on demand once
        // the stock is empty.
        if (!o) break;
        o->SetActive(false);
        _bk_role.emplace_back(o);
    }
    // The skin index picks from two separate tables, the materials and the death effects. Each is
    // range checked on its own and falls back to its entry 0, and an empty table leaves the member
    // as it was.
    const int s = G::dc.GetSkinID();
    if (engine::SceneObject* shop = engine::SceneObject::Find("CanvasShopping")) {
        if (auto* ui = shop->GetComponent<ShoppingUI>(); ui && !ui->skin1.empty()) {
            if (s >= 0 && s < static_cast<int>(ui->skin1.size())) {
                groupMaterial = ui->skin1[s];
            } else {
                engine::log::Error(
                    "CanvasShopping: skin {} has no material (skin1 holds {}); "
                    "wearing skin 0",
                    s, ui->skin1.size());
                groupMaterial = ui->skin1[0];
            }
        }
    }
    if (engine::SceneObject* fxAll = engine::SceneObject::Find("RoleDieFxAll")) {
        if (auto* all = fxAll->GetComponent<RoleDieFxAll>(); all && !all->DieFxAll.empty()) {
            const bool ok = s >= 0 && s < static_cast<int>(all->DieFxAll.size());
            if (!ok) {
                engine::log::Error(
                    "RoleDieFxAll: skin {} has no death effect (DieFxAll holds {}); "
                    "using skin 0's",
                    s, all->DieFxAll.size());
            }
            dieFx = all->DieFxAll[ok ? s : 0];
        }
    }
    // TODO(kingdom): kingdomManager := the KingdomManager of "Kingdom".
}

// The order matters: the leader and the camera must be known before SetUpTrack and the camera
// offset, the direction table must be filled before a place is searched, and the ray origins must
// exist before UpdateRangeShow positions them. UpdateGroup comes near the end because it needs all
// of these.
void PlayerGroupControl::OnStart() {
    moveSpeedForward = currentMoveSpeed = kForwardSpeed;
    moveSpeedRight = kSteeringGain;
    control = Owner()->GetComponentInParent<LevelControl>();
    roleGroup.clear();
    RoleControl* leader = Owner()->GetComponentInChildren<RoleControl>();
    if (leader) {
        // With no leader yet, AddNewMember takes its leaderless branch and already makes this unit
        // the leader; isInit keeps the join popup from showing.
        AddNewMember(leader, true);
        leader->isLead = true;
        role = leader;
    } else {
        engine::log::Error("{}: the crowd has no leader unit placed under it", Owner()->Name());
    }
    if (engine::SceneObject* cam = engine::SceneObject::FindWithTag(Tags::MainCamera)) {
        mainCamera = cam->GetTransform();
    }
    if (centerTarget) centerTarget->SetLocalPosition(glm::vec3(0.0f, 3.0f, 0.0f));
    if (UIText) UIText->SetActive(false);
    formation.currentRange = formation.startRange;
    // UpdateGroup(true) below looks for free places and reads this table, so it has to be filled
    // first.
    formation.InitSinCosValue(formation.angleCount);
    curOffsetX = 0.0f;
    curMoveDistance = 0.0f;
    SetUpTrack();
    rayMask = 8192;
    if (cameraTarget) startpos = cameraTarget->LocalPosition();
    if (mainCamera && role) {
        // Leader minus camera, so a camera above the leader gives a negative y. OnLateUpdate
        // subtracts it to get the camera height back: leader at 0 and camera at 9 give -9, and 0 -
        // (-9) = 9.
        cameraOffset = role->GetTransform()->Position() - mainCamera->Position();
    }
    if (engine::Camera* cam =
            mainCamera ? mainCamera->Owner()->GetComponent<engine::Camera>() : nullptr) {
        startCamView = cam->fieldOfView;
    }
    startCameraOffset = cameraOffset;
    cameraOffsetY = cameraOffset.y;
    isXMove = true;
    if (range) range->SetLocalPosition(glm::vec3(0.0f, 0.1f, 0.0f));
    UpdateRangeShow(GetGroupCount());
    UpdateGroup(true);
    setUp_ = true;
}

// Puts a "moveRotate" object between the crowd and its former parent, in the crowd's own pose.
// Running then moves this object and steering moves the crowd within it, so the crowd's local x is
// its distance from the centre line, which is what TouchMove checks. If rotateMoveParent is
// already set, the track and the camera targets are left as they are.
void PlayerGroupControl::SetUpTrack() {
    engine::Transform* t = GetTransform();
    if (!rotateMoveParent) {
        engine::Transform* up = t->Parent();
        engine::Transform* track = MakeChild("moveRotate", up);
        track->SetLocalPosition(t->LocalPosition());
        track->SetLocalRotation(t->LocalRotation());
        t->SetParent(track, true);
        rotateMoveParent = track->Owner();
        // The target is placed on the camera before SetMessage is called, because the follower
        // keeps the offset it finds at that moment. Without a camera the track's own position
        // serves.
        const glm::vec3 camPos = mainCamera ? mainCamera->Position() : track->Position();
        engine::Transform* camTarget = MakeChild("camerTarget", track);
        camTarget->SetPosition(camPos);
        engine::Transform* look = MakeChild("lookTarget", track);
        look->SetLocalPosition(glm::vec3(0.0f));
        camTarget->LookAt(look->Position());
        cameraTarget = camTarget;
        lookTarget = look;
        if (mainCamera) {
            if (auto* follow = mainCamera->Owner()->GetComponent<FixedFollowCamera>()) {
                follow->SetMessage(camTarget, look);
            }
        }
    }
    // Three ray origins and the three ground points they update, all children of the crowd so that
    // their local positions can be compared with the members'. The origins get their places from
    // UpdateRangeShow, which skips those that do not exist yet.
    if (isShootRay && !testCenter) {
        testBallF = MakeChild("rayFront", t);
        testBallB = MakeChild("rayBack", t);
        testCenter = MakeChild("rayCenter", t);
        frontPoint = MakeChild("frontPoint", t);
        backPoint = MakeChild("backPoint", t);
        centerPoint = MakeChild("centerPoint", t);
    }
}

void PlayerGroupControl::GameStart() {
    // OnStart hides the count label; it stays hidden until this call.
    if (UIText) UIText->SetActive(true);
}

// ---- per frame ----------------------------------------------------------------------------------

void PlayerGroupControl::OnUpdate() {
    const float dt = engine::Time::Delta();
    // 1. Units bought in the upgrade panel appear now and rise into place.
    while (!_unactive_role.empty()) {
        // These units joined the crowd when they were bought (see UpdateGroupByUI); only showing
        // them was left over. The entry is popped before the check, so a destroyed unit cannot
        // block the queue.
        engine::Ref<engine::SceneObject> o = _unactive_role.front();
        _unactive_role.pop_front();
        if (!o) continue;
        o->SetActive(true);
        if (auto* r = o->GetComponent<RoleControl>()) r->StartUpAnimation();
    }
    // 2. The leader stays at the crowd's origin.
    if (!isFight && role) {
        engine::Transform* lt = role->GetTransform();
        float y = lt->LocalPosition().y;
        // centerPoint holds the result of the last ShootRays, which runs in OnLateUpdate, so on a
        // slope the leader uses the ground height measured in the previous frame.
        if (isShootRay && role->isUPSlope && centerPoint) y = centerPoint->LocalPosition().y;
        const glm::vec3 pinned(0.0f, y, 0.0f);
        // Writes the transform only when something changed, since on flat ground the leader
        // already stands there in most frames.
        if (lt->LocalPosition() != pinned) lt->SetLocalPosition(pinned);
    }
    // 3. Speed pad, then the run forward.
    if (isAddSpeed) {
        timer += dt;
        if (timer > duration) {
            isAddSpeed = false;
            for (const auto& m : roleGroup) {
                // Undoes AddSpeedBuff by giving the members the crowd's plain forward speed again.
                if (m) m->SetMoveSpeed(moveSpeedForward);
            }
        }
    }
    if (isMove) {
        const float step = moveSpeedForward * dt;
        // Counts the length of the path rather than a z coordinate, so the distance keeps growing
        // evenly when the track is turned.
        curMoveDistance += step;
        if (rotateMoveParent) {
            engine::Transform* track = rotateMoveParent->GetTransform();
            track->SetPosition(track->Position() + track->Forward() * step);
        }
        // Equal start and end would divide by zero, so the bar is left alone then. With 120 units
        // between them, 30 units run show as 0.25.
        if (GameManager::instance && GameManager::instance->playUI && endZ != startZ) {
            GameManager::instance->playUI->SetProgress(curMoveDistance / (endZ - startZ));
        }
        traceTimer_ += dt;
        if (traceTimer_ >= kTraceInterval) {
            // Subtracts the interval instead of clearing the timer, so the part of a frame beyond
            // it counts toward the next sample and the rate does not drift.
            traceTimer_ -= kTraceInterval;
            // The event's fields are built only for an open trace: a steady frame allocates
            // nothing.
            if (engine::Trace::IsOpen())
                engine::Trace::Write("crowd", {{"x", GetTransform()->LocalPosition().x},
                                               {"dist", curMoveDistance},
                                               {"visible", GetGroupCount()},
                                               {"hidden", currentHideRoles}});
        }
    }
    // 4. Cooldowns of the camera shake and of the gate.
    if (isShake) {
        shakeTimer += dt;
        // From here on Shake may start a new tween; until then it only restarts this timer.
        if (shakeTimer > shakeDuration) isShake = false;
    }
    if (isMultiple) {
        multipleTimer += dt;
        // MultipleGroup ignores gates until this flag falls.
        if (multipleTimer > intervalMutiple) isMultiple = false;
    }
}

// Runs after the leader was pinned in OnUpdate, so the ring, the camera target and the look target
// take this frame's height. During a fight the leader is no longer held at the origin, and these
// three stay where they were.
void PlayerGroupControl::OnLateUpdate() {
    RoleControl* leader = role.Get();
    if (!isFight && leader) {
        const glm::vec3 local = leader->GetTransform()->LocalPosition();
        // The ring's position doubles as the centre of the place searches through RingCentre, so
        // it must follow the leader; the 0.01 lifts it just above the leader's own height.
        const glm::vec3 ring = local + glm::vec3(0.0f, 0.01f, 0.0f);
        if (range && range->LocalPosition() != ring) range->SetLocalPosition(ring);
        if (cameraTarget) {
            glm::vec3 p = cameraTarget->Position();
            // Only the height is corrected here; x and z of the target come from riding on the
            // track.
            p.y = leader->GetTransform()->Position().y - cameraOffsetY;
            cameraTarget->SetPosition(p);
        }
        if (lookTarget) lookTarget->SetLocalPosition(glm::vec3(0.0f, local.y, 0.0f));
    }
    if (isCenterFollow && centerTarget && leader) {
        centerTarget->SetPosition(leader->GetTransform()->Position() + glm::vec3(0.0f, 3.0f, 0.0f));
    }
    if (isShootRay) ShootRays();
}

// Measures the ground at the front, centre and back of the disc along each origin's own down axis.
// A ray that hits nothing leaves its point alone, so ResetPostion goes on with the last height
// found there.
void PlayerGroupControl::ShootRays() {
    if (!engine::Physics::Exists()) return;
    const std::pair<engine::Transform*, engine::Transform*> rays[] = {
        {testBallF.Get(), frontPoint.Get()},
        {testCenter.Get(), centerPoint.Get()},
        {testBallB.Get(), backPoint.Get()}};
    for (const auto& [origin, point] : rays) {
        if (!origin || !point) continue;
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(origin->Position(), -origin->Up(), kRayLength, rayMask, hit)) {
            // Set in world space but read back as a local position, which puts the ground height
            // into the frame the members use.
            point->SetPosition(hit.point);
        }
    }
}

// ---- formation ----------------------------------------------------------------------------------

engine::Transform* PlayerGroupControl::GetLead() const {
    return role ? role->GetTransform() : nullptr;
}

glm::vec3 PlayerGroupControl::RingCentre() const {
    // Without a ring object the fallback is the same place OnStart gives the ring.
    return range ? range->LocalPosition() : glm::vec3(0.0f, 0.1f, 0.0f);
}

// Refills the shared positions_ buffer and returns a view of it, which spares an allocation per
// search. The view holds only until the next call or until SetNewLead reuses the buffer. Destroyed
// units are skipped, so an index into it need not match roleGroup.
std::span<const glm::vec3> PlayerGroupControl::MemberPositions() {
    positions_.clear();
    for (const auto& m : roleGroup) {
        if (m) positions_.push_back(m->GetTransform()->LocalPosition());
    }
    return positions_;
}

glm::vec3 PlayerGroupControl::RandomRaduisPosition(const glm::vec3& center, float raduis, int times,
                                                   int maxCount, bool needOut) {
    return formation.RandomRaduisPosition(center, raduis, times, maxCount, needOut,
                                          MemberPositions());
}

bool PlayerGroupControl::IsEmptyPosition(const glm::vec3& position, float raduis) {
    return CrowdFormation::IsEmptyPosition(position, raduis, MemberPositions());
}

void PlayerGroupControl::UpdateRangeShow(int n) {
    float scale = 0.0f;
    // The ring is scaled only when the radius was recomputed; a crowd of five or fewer keeps its
    // last radius and so its last scale.
    if (formation.UpdateRangeShow(n, &scale) && range) range->SetLocalScale(glm::vec3(scale));
    const float R = formation.currentRange;
    // The outer rays sit on the rim along the crowd's z axis, so they have to be moved whenever
    // the radius may have changed, or the slope would be sampled at the wrong distance.
    if (testBallF) testBallF->SetLocalPosition(glm::vec3(0.0f, kRayHeight, R));
    if (testBallB) testBallB->SetLocalPosition(glm::vec3(0.0f, kRayHeight, -R));
    if (testCenter) testCenter->SetLocalPosition(glm::vec3(0.0f, kRayHeight, 0.0f));
}

// With needOffset the limit shrinks by a random part of R, drawn anew at each call, so that pulled
// units stop at scattered depths instead of on one circle. With r = R = 2.5 the cut is 0.42 to
// 0.83, so the limit falls between about 1.67 and 2.08. A missing member counts as in range, which
// means there is nothing to pull.
bool PlayerGroupControl::IsRoleInRange(RoleControl* member, const glm::vec3& centre, float r,
                                       bool needOffset) {
    if (!member) return true;
    const float d = CrowdFormation::DistanceXZ(member->GetTransform()->LocalPosition(), centre);
    if (!needOffset) return d <= r;
    const float R = formation.currentRange;
    return d <= r - engine::Random::Range(R / 6.0f, R / 3.0f);
}

void PlayerGroupControl::CheckRoleRange(RoleControl* member) {
    if (!member) return;
    const glm::vec3 centre = RingCentre();
    // Tested without the random offset: a unit that rests between the inner limit and the rim is
    // left in peace and only one outside the disc is pulled.
    if (IsRoleInRange(member, centre, formation.currentRange, false)) return;
    if (Owner()->ActiveInHierarchy()) StartRoutine(RoleMoveToTarget(member, centre));
}

void PlayerGroupControl::CheckRoleRange() {
    // Over a copy: nothing here changes membership, but routines may start.
    const auto members = roleGroup;
    for (const auto& m : members) CheckRoleRange(m.Get());
}

// Pulls a unit toward the centre until it is some way inside the rim. The target is fixed at the
// start, but the radius is read each frame, so a disc that grows meanwhile ends the pull sooner.
engine::Routine PlayerGroupControl::RoleMoveToTarget(engine::Ref<RoleControl> member,
                                                     glm::vec3 target) {
    while (true) {
        // Checked after every wait: a fight takes over the units' movement, and a pooled unit may
        // have died or joined another crowd since the last frame.
        if (isFight || !member || member->isDie || !(member->parent == this)) co_return;
        if (IsRoleInRange(member.Get(), target, formation.currentRange, true)) co_return;
        engine::Transform* t = member->GetTransform();
        t->SetLocalPosition(
            XZToward(t->LocalPosition(), target, kPullSpeed * engine::Time::Delta()));
        co_await engine::NextFrame{};
    }
}

engine::SceneObject* PlayerGroupControl::GetBkRole() {
    // Takes spares from the back and drops those destroyed in the meantime. Only an empty stock
    // leads to a new instance, and that can be null, so the caller checks.
    while (!_bk_role.empty()) {
        engine::Ref<engine::SceneObject> o = _bk_role.back();
        _bk_role.pop_back();
        if (o) return o.Get();
    }
    return engine::Instantiate(_bk_role_prefab, GetTransform());
}

// ---- joining ------------------------------------------------------------------------------------

void PlayerGroupControl::AddNewMember(RoleControl* member, bool isInit) {
    if (!member) return;
    // Callers cannot take it that the unit is in the crowd afterwards: here it is switched off,
    // recycled and only counted.
    if (GetGroupCount() >= limitMaxRoles) {
        // A full crowd takes a joining unit as one more in the reserve.
        currentHideRoles = CrowdGrowth::GrowReserve(currentHideRoles, 1);
        member->Owner()->SetActive(false);
        member->Recycling();
        UpdateText();
        return;
    }
    member->SetRole(roleMesh, groupMaterial);
    // A new unit faces the way the leader does, or the way the crowd does when there is no leader
    // to copy.
    const glm::vec3 angles =
        role ? role->GetTransform()->EulerAngles() : GetTransform()->EulerAngles();
    member->JoinGroup(groupType, angles, groupMaterial, dieFx, roleAtk);
    // A crowd already running starts the newcomer at once; for a waiting crowd TouchStart does it
    // for all members together.
    if (isMove) member->StartMove();
    // The parent has to be set before CheckRoleRange below, because the pull routine ends for a
    // unit whose parent is not this crowd.
    member->SetParent(this);
    member->Owner()->SetLayer(kUnitLayer);
    roleGroup.emplace_back(member);
    // A crowd whose leader died with no one left to take over gets its next unit as leader:
    // the leader is the one that takes gates and pickups for the crowd.
    if (!role || role->isDie || role->parent.Get() != this) {
        RoleControl* old = role.Get();
        member->Lead(true, old);
        role = member;
    }
    // Judges the unit by where it stands right now. Callers that place it after joining may see a
    // pull start, which ends by itself once the unit is inside the limit.
    CheckRoleRange(member);
    if (!isFight && !isInit) ShowPopup(true);
    UpdateText();
    UpdateRangeShow(GetGroupCount());
}

void PlayerGroupControl::UpdateGroup(bool isInit) {
    const int c = engine::Prefs::GetInt(G::UPGRADE_ROLECOUNT_LEVEL, 1);
    const int a = engine::Prefs::GetInt(G::UPGRADE_ROLEATTACK_LEVEL, 1);
    const UpgradeData& up = G::dc.gd.upgradeData;
    startRoleCount = up.GetUpgradeCountData(c).num;
    const glm::vec3 centre = RingCentre();
    while (GetGroupCount() < startRoleCount) {
        if (GetGroupCount() >= limitMaxRoles) {
            // A starting size above the cap is split: with 320 bought and a cap of 300, the loop
            // stops at 300 and 20 go into the reserve.
            currentHideRoles =
                CrowdGrowth::GrowReserve(currentHideRoles, startRoleCount - GetGroupCount());
            break;
        }
        const int before = GetGroupCount();
        // At the start, units come straight from the pool and are placed at once; later the leader
        // clones itself, so that the newcomers make an entrance.
        if (isInit) {
            engine::SceneObject* o = ObjectPoolManager::instance().GetObject(
                std::string(G::ROLEPOOL), glm::vec3(0.0f), glm::vec3(0.0f), 0.0f);
            RoleControl* unit = o ? o->GetComponent<RoleControl>() : nullptr;
            if (!unit) break;
            AddNewMember(unit, true);
            // Asks for 0.8 units of spacing on 5 rings: with R = 2.5, ring 2 lies 1.0 from the
            // centre. needOut makes sure that a full disc still yields a place.
            unit->GetTransform()->SetLocalPosition(
                RandomRaduisPosition(centre, 0.8f, 5, formation.angleCount, true));
        } else if (role) {
            role->MultipleRole(RandomRaduisPosition(centre, 0.8f, 4, formation.angleCount, true),
                               0.2f);
        }
        // The loop ends only when the count rises, so a round that added nothing, for instance
        // because there is no leader to clone, must break out or it would run for ever.
        if (GetGroupCount() == before) {
            engine::log::Error("RolePool: no unit to fill the crowd to its starting size");
            break;
        }
    }
    UpdateRangeShow(GetGroupCount());
    // Applied after the filling, so that the units just added get the value as well. The effect is
    // left out during set-up.
    ApplyAttack(up.GetUpgradeAttackData(a).atk, !isInit);
    UpdateText();
}

void PlayerGroupControl::UpdateGroupByUI() {
    const int c = engine::Prefs::GetInt(G::UPGRADE_ROLECOUNT_LEVEL, 1);
    const int a = engine::Prefs::GetInt(G::UPGRADE_ROLEATTACK_LEVEL, 1);
    const UpgradeData& up = G::dc.gd.upgradeData;
    startRoleCount = up.GetUpgradeCountData(c).num;
    // Unlike UpdateGroup, this stops at the cap and puts nothing into the reserve.
    while (GetGroupCount() < startRoleCount && GetGroupCount() < limitMaxRoles) {
        const glm::vec3 place =
            RandomRaduisPosition(RingCentre(), 0.8f, 4, formation.angleCount, true);
        engine::SceneObject* o = GetBkRole();
        RoleControl* unit = o ? o->GetComponent<RoleControl>() : nullptr;
        if (!unit) break;
        // Queued while still inactive; OnUpdate activates it and starts its rise. It counts as a
        // member from this frame on, so the next round of the loop finds its place taken.
        _unactive_role.emplace_back(o);
        engine::Transform* t = o->GetTransform();
        t->SetParent(GetTransform(), true);
        t->SetPosition(glm::vec3(0.0f, -2.0f, 0.0f));
        t->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        // Up to 0.2 units of scatter on each axis keep the units from showing the regular pattern
        // of the direction table.
        t->SetLocalPosition(place + glm::vec3(engine::Random::Range(-0.2f, 0.2f), 0.0f,
                                              engine::Random::Range(-0.2f, 0.2f)));
        // Cleared before joining, because AddNewMember may make this very unit the leader.
        unit->isLead = false;
        AddNewMember(unit, false);
        // The rise starts when the unit is activated at the next frame: a routine cannot run
        // on an inactive object.
    }
    UpdateRangeShow(GetGroupCount());
    const float atk = up.GetUpgradeAttackData(a).atk;
    if (atk != roleAtk) ApplyAttack(atk, true);
}

void PlayerGroupControl::ApplyAttack(float atk, bool showEffect) {
    // An unchanged value returns before the effect, so the burst shows only when the attack really
    // changes.
    if (atk == roleAtk) return;
    for (const auto& m : roleGroup) {
        if (m) m->SetRoleAtk(atk);
    }
    // AddNewMember hands this value to later units, so it must match what the present members were
    // just given.
    roleAtk = atk;
    if (showEffect) {
        engine::SceneObject* fx = engine::Instantiate("Fx/BodySlam", GetTransform());
        if (fx) {
            fx->GetTransform()->SetLocalPosition(RingCentre());
            if (range) fx->GetTransform()->SetLocalScale(range->LocalScale() * 2.0f);
            engine::Destroy(fx, 2.0f);
        }
    }
}

// ---- growth -------------------------------------------------------------------------------------

void PlayerGroupControl::MultipleGroup(int times) {
    // A second gate inside the cooldown is dropped whole: no units, no sound and no slowdown.
    if (isMultiple) return;
    isMultiple = true;
    multipleTimer = 0.0f;
    if (AudioManager::instance) AudioManager::instance->Equip();
    const int n = GetGroupCount();
    const int hiddenBefore = currentHideRoles;
    // The crowd is held back briefly while its clones appear; RenewSpeed follows 0.15 s later.
    moveSpeedForward = kGateSlowSpeed;
    Invoke("RenewSpeed", 0.15f, [this] { RenewSpeed(); });

    // For 200 visible units, an empty reserve, a gate of 4 and a cap of 300, there is room for
    // 100: the first 33 members add 3 each (99), the next adds the last one, and the members after
    // it go to the reserve.
    const MultiplyPlan plan = CrowdGrowth::PlanMultiply(n, currentHideRoles, times, limitMaxRoles);
    const int k = times >= 2 ? times - 1 : 0;
    const auto members = roleGroup;  // routines and smoke must not see later changes
    if (plan.overflow) {
        for (const auto& m : members) {
            if (m) m->ShowSmokeFx();
        }
        // Every member only puffs here, so the whole gain is booked in one step.
        currentHideRoles = CrowdGrowth::GrowReserve(currentHideRoles, plan.reserveAdded);
    } else {
        for (int i = 0; i < static_cast<int>(members.size()); ++i) {
            RoleControl* m = members[i].Get();
            if (!m) continue;
            if (i < plan.cloners) {
                // The clones appear over the next moments, so roleGroup still holds the old number
                // when this method ends; that is why the trace below adds plan.visibleAdded to n.
                StartRoutine(MultipleRoleRoutine(m, times));
            } else if (i == plan.remainderMember) {
                // The routine makes one clone fewer than the number it is given, hence the + 1:
                // for 2 remaining clones it gets 3.
                StartRoutine(MultipleRoleRoutine(m, plan.remainderClones + 1));
            } else if (i >= plan.firstReserveMember && k > 0) {
                m->ShowSmokeFx();
                currentHideRoles = CrowdGrowth::GrowReserve(currentHideRoles, k);
            }
        }
    }
    Supplement();
    ShowPopup(true);
    UpdateText();
    engine::Trace::Write("gate", {{"mul", times},
                                  {"visibleBefore", n},
                                  {"hiddenBefore", hiddenBefore},
                                  {"visibleAfter", n + plan.visibleAdded},
                                  {"hiddenAfter", currentHideRoles},
                                  {"labelAfter", n + plan.visibleAdded + currentHideRoles}});
}

// Makes t - 1 clones, the first after 0.01 s and the others 0.05 s apart, so a gate of 3 brings
// one after about 0.01 s and one after about 0.06 s. The cap, the ring centre and the member are
// looked at again for each clone, since losses and refills happen in between.
engine::Routine PlayerGroupControl::MultipleRoleRoutine(engine::Ref<RoleControl> member, int t) {
    co_await engine::WaitSeconds{0.01f};
    for (int i = 0; i < t - 1; ++i) {
        if (i > 0) co_await engine::WaitSeconds{0.05f};
        // The last unit died before its clones came: the level is lost, and a lost crowd
        // gets no new units standing on the track.
        if (isFail) co_return;
        if (GetGroupCount() >= limitMaxRoles) {
            // Refills since the gate already filled the crowd: the clone waits in the reserve.
            currentHideRoles = CrowdGrowth::GrowReserve(currentHideRoles, 1);
            UpdateText();
            continue;
        }
        const glm::vec3 centre = RingCentre();
        const glm::vec3 p = RandomRaduisPosition(centre, 0.8f, 5, 15, true);
        // The height comes from the ring because the fallback place of a full disc is lowered by
        // one unit; only its x and z are used.
        const glm::vec3 place(p.x, centre.y, p.z);
        // A member that died (or was recycled into another crowd) since the gate still owes
        // its clones to this crowd.
        if (member && !member->isDie && member->parent == this) {
            member->MultipleRole(place, 0.5f);
        } else {
            SpawnClone(place, 0.5f);
        }
    }
}

// Adds a pooled unit with no living member to clone from. It is placed after joining, because
// `pos` is in the crowd's frame, and it rises once it stands there. Null means that the pool gave
// nothing or that the unit went into the reserve.
RoleControl* PlayerGroupControl::SpawnClone(const glm::vec3& pos, float offset) {
    engine::SceneObject* o = ObjectPoolManager::instance().GetObject(
        std::string(G::ROLEPOOL), glm::vec3(0.0f, -2.0f, 0.0f), glm::vec3(0.0f), 0.0f);
    RoleControl* unit = o ? o->GetComponent<RoleControl>() : nullptr;
    if (!unit) return nullptr;
    unit->isLead = false;
    AddNewMember(unit, false);
    if (!unit->Owner()->ActiveSelf()) return nullptr;  // went into the reserve
    unit->GetTransform()->SetLocalPosition(pos + glm::vec3(engine::Random::Range(-offset, offset),
                                                           0.0f,
                                                           engine::Random::Range(-offset, offset)));
    unit->StartUpAnimation();
    return unit;
}

void PlayerGroupControl::AddRoleGM() {
    // The new unit is cloned from the leader, so a crowd without one gets nothing.
    if (!role) return;
    role->MultipleRole(RandomRaduisPosition(RingCentre(), 0.8f, 4, 15, true), 0.2f);
    UpdateRangeShow(GetGroupCount());
}

void PlayerGroupControl::AddSpeedBuff(float dur, float mul) {
    duration = dur;
    isAddSpeed = true;
    // Another pad during a boost restarts the time.
    timer = 0.0f;
    for (const auto& m : roleGroup) {
        // Computed from moveSpeedForward and not from the boosted speed, so boosts replace one
        // another instead of multiplying: a mul of 0.5 gives 1.5 times the forward speed, however
        // often it is applied.
        if (m) m->SetMoveSpeed((mul + 1.0f) * moveSpeedForward);
    }
    engine::Trace::Write("speed", {{"duration", dur}, {"mul", mul}});
}

void PlayerGroupControl::GroupGainEquipment() {
    if (GameManager::instance && GameManager::instance->isHapticsOn) {
        engine::Haptics::VibrateSuccess();
    }
    if (AudioManager::instance) AudioManager::instance->Equip();
    for (const auto& m : roleGroup) {
        if (m) m->GainEquipment();
    }
    // Remembers how many reserve units were there when the weapons were taken. HideRoleRepace arms
    // that many refills: with 20 in reserve the next 20 arrive armed, and later ones do not.
    equipmentHideRoles = currentHideRoles;
    engine::Trace::Write("weapon", {{"visible", GetGroupCount()},
                                    {"hidden", currentHideRoles},
                                    {"armed", currentEquipment()}});
}

int PlayerGroupControl::currentEquipment() const {
    int n = 0;
    for (const auto& m : roleGroup) {
        if (m && m->isEquipment()) ++n;
    }
    return n;
}

void PlayerGroupControl::Shake() {
    // Restarted even while a shake is on, so a quick series of calls keeps the cooldown alive and
    // two shakes never move the camera at once.
    shakeTimer = 0.0f;
    if (isShake) return;
    isShake = true;
    if (mainCamera)
        engine::Tweens::ShakePosition(mainCamera.Get(), 0.08f, 0.01f, 10, 90.0f, false, true);
    engine::Trace::Write("shake", {});
}

// ---- loss ---------------------------------------------------------------------------------------

int PlayerGroupControl::RemoveMember(RoleControl* member) {
    for (size_t i = 0; i < roleGroup.size(); ++i) {
        if (roleGroup[i] == member) {
            // Erasing keeps the others in order, which matters because gates hand out clones by
            // index and distance ties go to the earlier member.
            roleGroup.erase(roleGroup.begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<int>(i);
        }
    }
    return -1;
}

void PlayerGroupControl::ReduceMember(RoleControl* member) {
    // A unit that is not in the crowd stops here, so reporting the same loss twice takes nothing
    // more from the reserve.
    if (!member || RemoveMember(member) < 0) return;
    // The unit itself has just left roleGroup; only the extra ones it stood for come off the
    // reserve, so a numRole of 3 takes 2 more.
    currentHideRoles = CrowdGrowth::ReserveAfterLoss(currentHideRoles, member->numRole);
    const bool wasLead = role == member;
    if (!isFight) {
        // The new leader is chosen before the refill, or AddNewMember would give the lead to the
        // refill instead of the nearest survivor. If no one survives but the reserve has units,
        // the refill does become leader that way.
        if (wasLead) SetNewLead(member);
        HideRoleRepace();
    } else if (wasLead) {
        // In a fight nobody takes over and nothing is refilled; the centre marker just stops
        // following the lost leader.
        isCenterFollow = false;
    }
    UpdateText();
    UpdateRangeShow(GetGroupCount());
    engine::Trace::Write(
        "loss", {{"visible", GetGroupCount()}, {"hidden", currentHideRoles}, {"lead", wasLead}});
    // Lost only when the reserve is empty too. The test comes after the refill, so a unit brought
    // in just now keeps the crowd alive.
    if (GetGroupCount() == 0 && currentHideRoles == 0 && control) {
        control->JudeJugeVictoryOrDefeat();
    }
    if (!isFight) ShowPopup(false);
    if (GameManager::instance) GameManager::instance->EquipmentShake();
    Invoke(kSupplement, 0.0f, [this] { Supplement(); });
    roleCount = GetGroupCount();
}

void PlayerGroupControl::ShowPopup(bool grew) {
    PlayUI* ui = GameManager::instance ? GameManager::instance->playUI.Get() : nullptr;
    if (!ui) return;
    if (grew) {
        ui->ShowJoin();
    } else {
        ui->ShowDrop();
    }
}

// Hands the lead to the member nearest to the old leader, so that the crowd shifts as little as
// possible when the new one is pinned to the origin.
void PlayerGroupControl::SetNewLead(RoleControl* oldLead) {
    if (roleGroup.empty()) return;  // an empty crowd keeps the old reference
    const glm::vec3 from = oldLead->GetTransform()->Position();
    positions_.clear();
    for (const auto& m : roleGroup) {
        // A destroyed member gets a far-off position instead of being skipped, which keeps the
        // indices equal to those of roleGroup; the check below rejects it if it is picked all the
        // same.
        positions_.push_back(m ? m->GetTransform()->Position() : glm::vec3(1e30f));
    }
    const int i = CrowdGrowth::NearestIndex(positions_, from);
    if (i < 0 || !roleGroup[i]) return;
    RoleControl* lead = roleGroup[i].Get();
    lead->Lead(true, oldLead);
    role = lead;
    // The followers still aim at the old leader and have to be pointed to the new one, which must
    // not target itself.
    for (const auto& m : roleGroup) {
        if (m && m.Get() != lead) m->Target = lead->GetTransform();
    }
}

void PlayerGroupControl::HideRoleRepace() {
    // Brings in at most one reserve unit per call, and only when there is room; AddNewMember
    // therefore cannot send it back to the reserve.
    if (!CrowdGrowth::CanRefill(GetGroupCount(), currentHideRoles, limitMaxRoles)) return;
    // Out of the pool at its place, so that joining pulls it in only when that place lies
    // outside the disc (see MultipleRole).
    const float x = engine::Random::Range(-7.0f, 7.0f);
    // The z range leans to the rear, from 5 behind to 2 ahead, so most refills come in from behind
    // the leader.
    const float z = engine::Random::Range(-5.0f, 2.0f);
    const glm::vec3 local(x, RingCentre().y, z);
    engine::SceneObject* o = ObjectPoolManager::instance().GetObject(
        std::string(G::ROLEPOOL), GetTransform()->TransformPoint(local), glm::vec3(0.0f), 0.0f);
    RoleControl* unit = o ? o->GetComponent<RoleControl>() : nullptr;
    if (!unit) return;
    unit->isLead = false;  // before joining, which makes it the leader of a leaderless crowd
    // Passed as an initial member so that a refill does not announce itself as growth.
    AddNewMember(unit, true);
    unit->GetTransform()->SetLocalPosition(local);
    unit->StartMove();
    // Taken off only once a unit has really joined; an empty pool returns above and costs the
    // reserve nothing.
    currentHideRoles -= 1;
    if (equipmentHideRoles > 0) {
        unit->GainEquipment();
        equipmentHideRoles -= 1;
    }
}

// Closes a gap by sending the outermost member to a free place, so the crowd draws together after
// a loss.
void PlayerGroupControl::Supplement() {
    if (roleGroup.empty()) return;
    const glm::vec3 centre = RingCentre();
    const glm::vec3 p = RandomRaduisPosition(centre, 1.2f, 5, 15, false);
    // Searched without needOut, so the zero vector means that no gap with 1.2 units of spacing was
    // found.
    if (p == glm::vec3(0.0f)) return;
    MemberPositions();
    const int i = CrowdGrowth::FarthestIndexXZ(positions_, centre);
    if (i < 0) return;
    // positions_ skipped dead refs; map the index back to the member.
    RoleControl* far = nullptr;
    int seen = 0;
    for (const auto& m : roleGroup) {
        if (!m) continue;
        if (seen++ == i) {
            far = m.Get();
            break;
        }
    }
    if (!far) return;
    const float farD = CrowdFormation::DistanceXZ(far->GetTransform()->LocalPosition(), centre);
    // Moves only inward: a member 2.4 from the centre walks to a gap at 1.0 but stays when the gap
    // lies at 2.5.
    if (farD > CrowdFormation::DistanceXZ(p, centre)) StartRoutine(MoveToPlace(far, p));
}

engine::Routine PlayerGroupControl::MoveToPlace(engine::Ref<RoleControl> member, glm::vec3 place) {
    // Several losses in one frame each close a hole, and the farthest unit may be the same one
    // each time: it then walks to the newest place alone (two pulls would hold it between both).
    const uint32_t token = member ? ++member->pullToken : 0;
    while (true) {
        // A newer pull on the same unit has raised pullToken, so the older routine sees a
        // different number and ends.
        if (isFight || !member || member->isDie || member->pullToken != token) co_return;
        engine::Transform* t = member->GetTransform();
        // Close enough counts as arrived, so the routine does not depend on an exact float match.
        if (CrowdFormation::DistanceXZ(t->LocalPosition(), place) < 0.02f) co_return;
        t->SetLocalPosition(
            XZToward(t->LocalPosition(), place, kPullSpeed * engine::Time::Delta()));
        co_await engine::NextFrame{};
    }
}

void PlayerGroupControl::UpdateText() {
    int n = DisplayCount();
    // After a victory the label counts the unit objects that are still active under the crowd
    // instead of roleGroup, plus the reserve.
    if (isVictory) {
        int active = 0;
        for (engine::Transform* ch : GetTransform()->Children()) {
            if (ch->Owner()->ActiveSelf() && ch->Owner()->GetComponent<RoleControl>()) ++active;
        }
        n = currentHideRoles + active;
        // TODO(kingdom): kingdomManager->RoleNumbers := n.
    }
    numbers = std::to_string(n);
    if (UIText) {
        if (auto* label = UIText->GetComponentInChildren<engine::TextLabel>(true))
            label->text = numbers;
    }
}

RoleControl* PlayerGroupControl::RandMember() {
    // Must come first: an empty crowd has no valid index to draw.
    if (roleGroup.empty()) return nullptr;
    return roleGroup[engine::Random::Range(0, GetGroupCount())].Get();
}

float PlayerGroupControl::LimitCenterY() {
    return role ? role->GetTransform()->LocalPosition().y : 0.0f;
}

glm::vec3 PlayerGroupControl::ResetPostion(glm::vec3 pos) {
    // Without the rays, or before their ground points exist, the position comes back unchanged,
    // which suits flat ground.
    if (!isShootRay || !backPoint || !centerPoint || !frontPoint) return pos;
    return CrowdFormation::GroundPosition(
        pos, backPoint->LocalPosition(), centerPoint->LocalPosition(), frontPoint->LocalPosition());
}

// ---- steering -----------------------------------------------------------------------------------

void PlayerGroupControl::TouchStart() {
    // A touch cannot set a fighting or beaten crowd running again.
    if (isFight || isFail) return;
    for (const auto& m : roleGroup) {
        if (m) m->StartMove();
    }
    // Also makes AddNewMember start later arrivals at once.
    isMove = true;
}

void PlayerGroupControl::TouchMove(glm::vec2 offset) {
    if (!isMove || isFight || !isXMove) return;
    // A travel of 108 pixels on a screen 1080 wide with a gain of 25 gives 2.5 units: allowed from
    // x = 5 (7.5), dropped from x = 6 (8.5 is past the bound of 8).
    const float s =
        CrowdSteering::Step(offset.x, static_cast<float>(engine::Screen::Width()), moveSpeedRight);
    // Adds the step before the bound is checked, so it sums up what the finger asked for,
    // including steps that are then dropped.
    curOffsetX += engine::Sign(s) * std::abs(s);
    engine::Transform* t = GetTransform();
    if (!CrowdSteering::Allowed(t->LocalPosition().x, s)) return;
    t->SetLocalPosition(t->LocalPosition() + t->LocalRotation() * glm::vec3(s, 0.0f, 0.0f));
}

// Lifting the finger changes nothing: steering moves only by the offsets given to TouchMove, and
// the run goes on.
void PlayerGroupControl::TouchEnd() {}

void PlayerGroupControl::TargetShow() {
    // From here on the leader is no longer pinned, running pulls end, steering is ignored and
    // losses are not refilled.
    isFight = true;
    isMove = false;
    if (range) range->Owner()->SetActive(false);
    // The front units reach the marker before the centre does, so the bar would stop short.
    if (GameManager::instance && GameManager::instance->playUI) {
        GameManager::instance->playUI->SetProgress(1.0f);
    }
}

void PlayerGroupControl::ShowFail() {
    if (centerTarget) centerTarget->Owner()->SetActive(false);
    if (range) range->Owner()->SetActive(false);
    isMove = false;
    // Keeps TouchStart from restarting the run and makes clone routines that are still waiting end
    // without adding units.
    isFail = true;
}

}  // namespace game
