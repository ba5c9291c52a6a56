/*
 * Runs one unit from the moment it leaves the pool until it goes back. Trigger and collision
 * callbacks both end in HandleContact, which changes the unit itself and passes crowd-wide effects
 * (joins, gates, speed, weapons, losses) to its parent crowd. Each frame OnUpdate then moves or
 * pins the unit according to the flags those contacts set. Die and DropDie mark the unit dead,
 * report the loss, hide it and schedule Recycling. Recycling calls Renew before handing the object
 * to the pool, so state added here that must not outlive one life has to be reset in Renew.
 */
#include "crowd/role_control.h"

#include <cmath>

#include "common/audio_manager.h"
#include "common/object_pool_manager.h"
#include "content/add_speed.h"
#include "content/equipment.h"
#include "content/equipment_control.h"
#include "content/mutiple.h"
#include "crowd/group_control_base.h"
#include "crowd/role_animation_event.h"
#include "crowd/role_group.h"
#include "data/g.h"
#include "engine/anim/animator.h"
#include "engine/core/mathf.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/level_control.h"
#include "game/register_game.h"

namespace game {

using engine::RigidBodyConstraints::FreezePositionX;
using engine::RigidBodyConstraints::FreezePositionY;
using engine::RigidBodyConstraints::FreezePositionZ;
using engine::RigidBodyConstraints::FreezeRotation;

namespace {

// Names of delayed calls. Renew cancels a pending fall death by name, so scheduling and cancelling
// must use the same string.
constexpr const char* kDropDie = "DropDie";
constexpr const char* kRecycling = "Recycling";

void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

// ---- life ---------------------------------------------------------------------------------------

void RoleControl::OnCreate() {
    m_animator = Owner()->GetComponentInChildren<engine::Animator>(true);
    rb = GetComponent<engine::RigidBody>();
    // Kept because a drop sets the drag to zero, and Renew needs the running value to put back.
    if (rb) runDrag_ = rb->drag;
    m_collider = GetComponent<engine::CapsuleCollider>();
    if (!animationEvent) animationEvent = Owner()->GetComponentInChildren<RoleAnimationEvent>(true);
    SetGravity(false);
    SetColliderTrigger(true);
    if (body) {
        std::vector<engine::MeshRenderer*> parts;
        body->GetComponentsInChildren<engine::MeshRenderer>(parts, true);
        const engine::Material* skin = parts.empty() ? nullptr : parts.front()->GetMaterial();
        // Parts sharing the first renderer's material count as skin; the rest keep their own look
        // when SetRole recolours the unit. With materials A, A, B, the first two are collected and
        // B is left alone.
        for (engine::MeshRenderer* r : parts) {
            if (r->GetMaterial() == skin) skinParts_.emplace_back(r);
        }
        material = skin;
    }
}

void RoleControl::OnEnable() {
    SetShown(smokeFx, false);
    engine::Transform* up = GetTransform()->Parent();
    // The crowd is looked up again at every activation, starting one transform above the unit. A
    // unit with nothing above it gets null, which the code here treats as having no crowd.
    parent = up ? up->Owner()->GetComponentInParent<GroupControlBase>() : nullptr;
}

void RoleControl::OnStart() {
    // Runs once per object, not once per life: Renew leaves firstFrameDone_ set, so a reused unit
    // does not get these values again from here.
    if (firstFrameDone_) return;
    firstFrameDone_ = true;
    rotateSpeed = 1.8f;
    moveSpeed = 20.0f;
    moveXZSpeed = 11.0f;
    invincibleTimer = 0.0f;
    invincibleDuration = kInvincibleDuration;
    SetShown(dieFx, false);
    // A unit armed in the frame it was made (a refill from an armed reserve) keeps its piece.
    for (const auto& piece : EquipmentList) {
        if (piece && !(curEquipment == piece.Get())) piece->SetActive(false);
    }
    if (wear && !(curEquipment == wear.Get())) wear->SetActive(false);
    // So a crowd does not step in lockstep.
    if (m_animator) m_animator->SetSpeed(m_animator->Speed() + engine::Random::Range(-0.05f, 0.1f));
}

void RoleControl::OnUpdate() {
    const float dt = engine::Time::Delta();
    // Counted before the Dance return below, so invincibility also runs out while the unit dances.
    if (isInvincible) {
        invincibleTimer += dt;
        if (invincibleTimer >= invincibleDuration) {
            isInvincible = false;
            invincibleTimer = 0.0f;
        }
    }
    if (status == AnimationStatus::Dance) return;
    if (isFight && roleType == RoleType::Enermy) EnemyChase();

    engine::Transform* t = GetTransform();
    if (isUPSlope && parent) t->SetLocalPosition(parent->ResetPostion(t->LocalPosition()));
    // Slopes and drops set isUpDown to suspend this height hold; otherwise it would pull a
    // climbing or falling unit back to the crowd's height in the next frame.
    if (roleType == RoleType::Player && !isUpDown && !isFight && parent) {
        // Only when it changed: every set re-marks the unit's whole rig.
        const float y = parent->LimitCenterY();
        if (t->LocalPosition().y != y) {
            glm::vec3 p = t->LocalPosition();
            p.y = y;
            t->SetLocalPosition(p);
        }
    }
    // Done last, so it overrides any sideways change made above. World x and z stay where the unit
    // entered the hole, and y is left to gravity.
    if (isDrop) {
        glm::vec3 p = t->Position();
        p.x = DropPos.x;
        p.z = DropPos.z;
        t->SetPosition(p);
    }
}

void RoleControl::EnemyChase() {
    if (!fightTarget) {
        SetTrigger("Idle");
        status = AnimationStatus::Idle;
        return;
    }
    // This frame is spent on choosing a new target; the chase resumes in the next one.
    if (fightTarget->isDie || isDie) {
        fightTarget = parent ? parent->GetRandomEnermy() : nullptr;
        return;
    }
    engine::Transform* t = GetTransform();
    const glm::vec3 target = fightTarget->GetTransform()->Position();
    glm::vec3 flat = target - t->Position();
    // Height is dropped from the facing direction only, so the unit stays upright, while the move
    // below still heads for the target's real position.
    flat.y = 0.0f;
    // The limit is a squared length, so it stands for a distance of 0.0001. Closer than that there
    // is no usable direction and the old rotation stays.
    if (glm::dot(flat, flat) > 1e-8f) t->SetRotation(engine::QuatLookRotation(flat));
    // MoveTowards stops at the target instead of passing it. At speed 20 and a frame of 0.02 s the
    // step is at most 0.4 units.
    t->SetPosition(engine::MoveTowards(t->Position(), target, moveSpeed * engine::Time::Delta()));
}

// ---- contacts -----------------------------------------------------------------------------------

void RoleControl::OnTriggerEnter(engine::Collider& other) {
    HandleContact(other.Owner());
}

void RoleControl::OnCollisionEnter(const engine::Collision& collision) {
    HandleContact(collision.object);
}

// The steps compare one tag read at the start, and their order matters where one can kill the unit
// or return early. Contacts of a dead unit are ignored, so the several colliders it may touch in
// one frame cannot kill it twice.
void RoleControl::HandleContact(engine::SceneObject* other) {
    if (!other || isDie) return;
    const std::string& tag = other->Tag();

    // 1. Another unit: a neutral one joins, one of another side means a fight.
    if (tag == "Role" && isMove) {
        RoleControl* m = other->GetComponent<RoleControl>();
        if (m && m != this && !m->isDie) {
            if (m->roleType == RoleType::None) {
                if (!m->parent) {
                    if (parent) {
                        // Both counts are read before the join, because the trace reports the
                        // crowd's size as it was.
                        const int before = parent->GetGroupCount();
                        const int hiddenBefore = parent->HiddenCount();
                        parent->AddNewMember(m, false);
                        RoleGroup::TraceJoin(parent.Get(), 1, before, hiddenBefore);
                    }
                } else if (parent && !(m->parent == parent.Get())) {
                    // A neutral unit that already has a crowd brings that whole crowd along,
                    // through its own parent.
                    m->parent->GroupJoin(parent.Get());
                }
            } else if (m->roleType != roleType) {
                // The first touch between two sides only starts the fight for both crowds. Units
                // are lost on contacts made once isFight is set; an armed unit then loses its
                // weapon instead of its life.
                if (isFight) {
                    m->Die(false);
                    Die(false);
                } else {
                    if (parent) parent->StartFight();
                    if (m->parent) m->parent->StartFight();
                }
            }
        }
    }
    // Checked again because the fight above may just have killed this unit.
    if (isDie) return;
    // 2. Enemy against player: one for one.
    if (roleType == RoleType::Enermy && tag == "Player") {
        if (RoleControl* m = other->GetComponent<RoleControl>()) {
            // False means no invincibility follows a lost weapon, so the next hit in the fight can
            // kill.
            m->Die(false);
            Die(false);
            return;
        }
    }
    // 3. A gate, read by the leader only.
    if (tag == "Multiple" && isLead && parent) {
        // Were every unit to read the gate, a crowd of 40 could be multiplied 40 times by one
        // gate.
        if (Mutiple* gate = other->GetComponentInParent<Mutiple>()) {
            parent->MultipleGroup(gate->GetMutiple());
        }
    }
    // 4. A speed pad, read by the leader only.
    if (tag == "AddSpeed" && isLead && parent) {
        if (AddSpeed* pad = other->GetComponentInParent<AddSpeed>()) {
            parent->AddSpeedBuff(pad->duration, pad->addSpeedMul);
        }
    }
    // 5. A weapon pickup arms the whole crowd.
    if (tag == "Equipment") {
        if (Equipment* pickup = other->GetComponentInParent<Equipment>()) pickup->BePickUp();
        if (parent) parent->GroupGainEquipment();
        return;
    }
    // 6. The finish marker, reached by the player's crowd: a unit of no side or of an enemy
    // crowd standing in it (a level built so) does not end the level.
    if (tag == "Target" && roleType == RoleType::Player) {
        // Switched off before the level is told, so the units behind do not start the ending
        // again.
        other->SetActive(false);
        if (LevelControl* level = Owner()->GetComponentInParent<LevelControl>()) {
            level->StartFinallyShow();
        }
        return;
    }
    // 7. A trap: the camera shakes and the unit dies (an armed unit loses its weapon instead).
    if (tag == "Trap") {
        // The shake comes first and does not depend on the outcome: an invincible unit that
        // survives the trap still shakes the camera.
        if (parent) parent->Shake();
        Die(true);
        return;
    }
    // 8. A drop: the unit leaves the crowd and falls straight down.
    if (tag == "Drop") {
        // A second drop collider must not move DropPos or schedule another death.
        if (isDrop) return;
        isUpDown = true;
        isDrop = true;
        DropPos = GetTransform()->Position();
        // As a trigger the unit falls through whatever would otherwise hold it up.
        SetColliderTrigger(true);
        if (rb) {
            // Unlike the running constraints set in Renew, y is left free here, or gravity could
            // not move the unit.
            rb->constraints = FreezePositionX | FreezePositionZ | FreezeRotation;
            // The drag that keeps a running unit from sliding would let it sink at a walking
            // pace: in the hole it falls freely.
            rb->drag = 0.0f;
        }
        SetGravity(true);
        // Ends the fall in a hole that has no trap at its bottom. If a DropTrap comes first,
        // DropDie ignores the second call and Renew cancels the timer.
        Invoke(kDropDie, kDropDieDelay, [this] { DropDie(); });
        // DropDie and Renew report the loss again if parent is still set, so ReduceMember has to
        // accept a unit that has already left.
        if (parent) parent->ReduceMember(this);
        // Detached with its world position kept, so the crowd runs on and the unit stays over the
        // hole.
        GetTransform()->SetParent(nullptr, true);
        return;
    }
    // 9. A trap at the bottom of a drop.
    if (tag == "DropTrap") {
        DropDie();
        return;
    }
    // 10. Turn markers: TODO(turns) with the track turns.
    // 11. Slopes.
    engine::Transform* t = GetTransform();
    // isUPSlope makes each marker count once: a second UpCollider is ignored while climbing, and a
    // DownCollider is ignored unless a climb has begun. The small lift and drop ease the change
    // between the slope height from ResetPostion and the flat height from LimitCenterY.
    if (!isUPSlope && tag == "UpCollider") {
        isUpDown = true;
        isUPSlope = true;
        t->SetLocalPosition(t->LocalPosition() + glm::vec3(0.0f, 0.1f, 0.0f));
    } else if (isUPSlope && tag == "DownCollider") {
        isUPSlope = false;
        isUpDown = false;
        t->SetLocalPosition(t->LocalPosition() - glm::vec3(0.0f, 0.08f, 0.0f));
    }
}

// ---- animation and side -------------------------------------------------------------------------

void RoleControl::SetTrigger(std::string_view name) {
    lastTrigger = std::string(name);
    if (m_animator) m_animator->SetTrigger(name);
}

void RoleControl::StartMove() {
    // Dancing is final for this life; only Renew takes a unit out of that status.
    if (status == AnimationStatus::Dance) return;
    isMove = true;
    // An attack clip cut off before its AttackEnd event would leave this flag false.
    if (animationEvent) animationEvent->isCanAtk = true;
    SetTrigger("Run");
    status = AnimationStatus::Run;
}

void RoleControl::StopMove() {
    // Cleared even for a dancing unit, so it no longer picks up or fights other units through the
    // "Role" contact.
    isMove = false;
    if (status == AnimationStatus::Dance) return;
    moveSpeed = 0.0f;
    status = AnimationStatus::Idle;
    SetTrigger("Idle");
}

void RoleControl::Dance() {
    // The upper bound is excluded, so the draw is 0 or 1, an even chance for each dance.
    const char* dance = engine::Random::Range(0, 2) == 0 ? "Dance1" : "Dance2";
    if (status != AnimationStatus::Dance) {
        isFinallyMove = false;
        SetTrigger(dance);
        status = AnimationStatus::Dance;
    } else if (animationEvent && animationEvent->isCanAtk) {
        SetTrigger(dance);
        animationEvent->isCanAtk = false;
    }
}

void RoleControl::StartFight() {
    isFight = true;
    SetTrigger("AtkRun");
    status = AnimationStatus::Attack;
    // May be null, for instance without a crowd; EnemyChase then puts an enemy unit into idle.
    fightTarget = parent ? parent->GetRandomEnermy() : nullptr;
}

void RoleControl::SetRole(const engine::Mesh* mesh, const engine::Material* skin) {
    // Null for either argument means leave that part as it is. The mesh goes to the first skin
    // part only, while the material goes to all of them.
    if (mesh && mesh != roleMesh && !skinParts_.empty() && skinParts_.front()) {
        skinParts_.front()->SetMesh(mesh);
    }
    if (mesh) roleMesh = mesh;
    if (!skin || skin == material) return;
    material = skin;
    for (const auto& r : skinParts_) {
        if (r) r->SetMaterial(skin);
    }
}

void RoleControl::JoinGroup(RoleType type, const glm::vec3& angles,
                            const engine::Material* appearance,
                            const engine::TemplateRef& dieFxTemplate, float atkValue) {
    // A unit already on this side skips the whole block, so its attack value and look are not
    // refreshed here. A recycled unit does enter it, because Renew sets its side to None: a former
    // Player joining a Player crowd again compares None with Player.
    if (type != roleType) {
        // A pooled unit comes back with the effect of its last crowd: make a new one only when
        // the crowd's effect is another, and drop the old one instead of piling them up.
        if (dieFxTemplate.Get() && dieFxTemplate.Path() != dieFxPath_) {
            if (dieFx) engine::Destroy(dieFx.Get());
            dieFx = engine::Instantiate(dieFxTemplate, GetTransform());
            if (dieFx) dieFx->SetActive(false);
            dieFxPath_ = dieFxTemplate.Path();
        }
        // HandleContact of other units decides by this tag, so it has to change together with
        // roleType.
        Owner()->SetTag(std::string(ToString(type)));
        roleType = type;
        GetTransform()->SetEulerAngles(angles);
        SetRole(nullptr, appearance);
        m_atk = atkValue;
    }
    isLead = false;
    // Only player units become solid; units of other sides stay triggers, as set in OnCreate and
    // Renew.
    if (type == RoleType::Player) SetColliderTrigger(false);
}

void RoleControl::SetParent(GroupControlBase* group) {
    // Null clears only the link. The transform stays under the old crowd until the caller detaches
    // it.
    parent = group;
    if (group) GetTransform()->SetParent(group->GetTransform(), true);
}

void RoleControl::Lead(bool lead, RoleControl* lastLead) {
    if (isDie) return;
    isLead = lead;
    // The new leader takes over the old one's heading, so the change does not turn it.
    if (lastLead) GetTransform()->SetRotation(lastLead->GetTransform()->Rotation());
}

// ---- equipment ----------------------------------------------------------------------------------

bool RoleControl::isEquipment() const {
    // A piece that is assigned but switched off counts as unarmed, so Die would kill the unit.
    return curEquipment && curEquipment->ActiveSelf();
}

void RoleControl::GainEquipment() {
    if (isEquipment()) return;
    // A piece still flying from the last drop is not in its slot yet.
    std::vector<engine::SceneObject*> ready;
    for (const auto& piece : EquipmentList) {
        if (!piece) continue;
        auto* ctl = piece->GetComponent<EquipmentControl>();
        if (ctl && ctl->IsFlying()) continue;
        ready.push_back(piece.Get());
    }
    if (ready.empty()) return;
    // The upper bound is excluded: with three pieces and one still flying, the draw is 0 or 1
    // among the two that are ready.
    engine::SceneObject* piece = ready[engine::Random::Range(0, static_cast<int>(ready.size()))];
    piece->SetActive(true);
    equipmentParent = piece->GetTransform()->Parent();
    curEquipment = piece;
}

void RoleControl::DropEquipment() {
    engine::SceneObject* piece = curEquipment.Get();
    if (!piece) return;
    // A worn piece is not thrown itself. It is hidden, and the separate wear object is shown and
    // thrown in its place.
    if (piece->CompareTag("Wear") && wear) {
        piece->SetActive(false);
        wear->SetActive(true);
        piece = wear.Get();
        curEquipment = piece;
    }
    engine::Transform* pt = piece->GetTransform();
    // Slot and local rotation are read before the piece is detached; afterwards the parent would
    // be null and the angles those of the world. Hide receives both.
    engine::Transform* slot = pt->Parent();
    const glm::vec3 rotation = pt->LocalEulerAngles();
    if (!piece->GetComponent<engine::SphereCollider>()) {
        piece->AddComponent<engine::SphereCollider>()->radius = 0.15f;
    }
    auto* body = piece->GetComponent<engine::RigidBody>();
    // The physics parts are added at the first drop and reused later. This local body is the
    // piece's rigid body and hides the member of the same name.
    if (!body) body = piece->AddComponent<engine::RigidBody>();
    auto* ctl = piece->GetComponent<EquipmentControl>();
    if (!ctl) ctl = piece->AddComponent<EquipmentControl>();
    pt->SetParent(nullptr, true);
    piece->SetLayer(kFlyingWeaponLayer);
    ctl->Hide(slot, rotation, 1.0f);
    // From here on the unit is unarmed, so its next Die outside invincibility is fatal.
    curEquipment = nullptr;
    const glm::vec3 dir = engine::Random::InsideUnitSphere();
    // A vector of almost zero length cannot be normalised, so in that rare case the piece gets no
    // push.
    if (glm::length(dir) > 0.00001f) body->AddForce(glm::normalize(dir) * kDropPushForce);
}

// ---- spawning -----------------------------------------------------------------------------------

RoleControl* RoleControl::MultipleRole(const glm::vec3& pos, float offset) {
    if (!parent) return nullptr;
    // The clone comes out of the pool where it will stand: joining checks whether a member is
    // inside the disc, and a clone still at the pool's spot (far behind a crowd that has run
    // down the track) would be pulled into the middle after it was placed.
    const float u = engine::Random::Range(-offset, offset);
    const float v = engine::Random::Range(-offset, offset);
    // The scatter is sideways and lengthwise only. With pos (2, 0, 3) and offset 0.1, x falls
    // between 1.9 and 2.1, z between 2.9 and 3.1, and y stays 0.
    const glm::vec3 local = pos + glm::vec3(u, 0.0f, v);
    engine::SceneObject* o = ObjectPoolManager::instance().GetObject(
        std::string(G::ROLEPOOL), parent->GetTransform()->TransformPoint(local), glm::vec3(0.0f),
        0.0f);
    RoleControl* unit = o ? o->GetComponent<RoleControl>() : nullptr;
    if (!unit) return nullptr;
    unit->isLead = false;
    parent->AddNewMember(unit, false);
    // Set again because joining may have moved the unit. It must come before the rise, which takes
    // the current height as its end height.
    unit->GetTransform()->SetLocalPosition(local);
    unit->StartUpAnimation();
    return unit;
}

void RoleControl::ShowSmokeFx() {
    ShowFx(smokeFx.Get(), 2.0f);
}

void RoleControl::ShowFx(engine::SceneObject* fx, float hideDelay) {
    if (!fx) return;
    fx->SetActive(true);
    engine::Ref<engine::SceneObject> ref(fx);
    Invoke("HideFx", hideDelay, [ref] {
        // The effect may have been destroyed before the delay ended.
        if (ref) ref->SetActive(false);
    });
}

void RoleControl::StartUpAnimation() {
    // A rise that cannot run must not be started, since its first act is to switch the collider
    // off.
    if (!Owner()->ActiveInHierarchy()) return;
    StartRoutine(RiseRoutine());
}

engine::Routine RoleControl::RiseRoutine() {
    // Each rise takes a new number. A later rise or Renew raises the counter, and the older
    // routine sees the mismatch and gives up.
    const uint32_t token = ++riseToken_;
    SetColliderEnabled(false);
    SetGravity(false);
    ShowFx(smokeFx.Get(), 2.0f);
    engine::Transform* t = GetTransform();
    const float y0 = t->LocalPosition().y;
    float elapsed = 0.0f;
    while (elapsed < kRiseTime) {
        glm::vec3 p = t->LocalPosition();
        // Climbs one unit whatever kRiseTime is. With y0 = 0 the height is -1 at the start, -0.5
        // halfway and 0 at the end; the minimum prevents overshoot. The position is read anew each
        // frame so that sideways movement in the crowd is kept.
        p.y = std::min(y0 - 1.0f + elapsed / kRiseTime, y0);
        t->SetLocalPosition(p);
        co_await engine::NextFrame{};
        // Leaves without enabling the collider: that is now up to the newer rise or to Renew, and
        // the object may already be in another life.
        if (token != riseToken_) co_return;
        elapsed += engine::Time::Delta();
    }
    SetColliderEnabled(true);
    glm::vec3 p = t->LocalPosition();
    p.y = y0;
    t->SetLocalPosition(p);
}

// ---- death --------------------------------------------------------------------------------------

void RoleControl::ShowDieFx() {
    if (!dieFx) return;
    engine::Transform* fx = dieFx->GetTransform();
    const glm::vec3 at = GetTransform()->Position() + glm::vec3(0.0f, 0.03f, 0.0f);
    // Taken off the unit, because a child would vanish when the unit is switched off. Renew
    // attaches it again.
    fx->SetParent(nullptr, true);
    fx->SetPosition(at);
    dieFx->SetActive(true);
}

void RoleControl::Die(bool isCanInvincible) {
    if (isDie || isInvincible) return;
    if (!isEquipment()) {
        if (AudioManager::instance) AudioManager::instance->Dead();
        // Set before the crowd is told, so that any further Die during that call returns at once.
        isDie = true;
        ShowDieFx();
        if (parent) parent->ReduceMember(this);
        Owner()->SetActive(false);
        // Scheduled after the object is switched off, so it relies on delayed calls also firing
        // for inactive objects.
        Invoke(kRecycling, kRecycleDelay, [this] { Recycling(); });
        return;
    }
    // After a trap, an armed unit loses its weapon and then ignores Die until invincibleDuration
    // has passed, so touching the same trap again straight away does not kill it.
    isInvincible = isCanInvincible;
    invincibleTimer = 0.0f;
    DropEquipment();
}

void RoleControl::DropDie() {
    // Neither a weapon nor invincibility is checked here: a fall is always fatal.
    if (isDie) return;
    isDie = true;
    ShowDieFx();
    Owner()->SetActive(false);
    if (parent) parent->ReduceMember(this);
    Invoke(kRecycling, kDropRecycleDelay, [this] { Recycling(); });
}

void RoleControl::Recycling() {
    // Must precede the return to the pool, which may hand the object out again.
    Renew();
    ObjectPoolManager::instance().RemoveObject(std::string(G::ROLEPOOL), Owner());
}

void RoleControl::Renew() {
    if (parent) parent->ReduceMember(this);
    // A unit killed by a DropTrap still has its fall timer pending, and that would kill it in its
    // next life.
    CancelInvoke(kDropDie);
    // Raising both counters makes any rise still waiting stop, and marks pulls begun under the old
    // pullToken as outdated.
    ++riseToken_;
    ++pullToken;
    engine::Transform* t = GetTransform();
    // Brings the effects back from where the unit died, switched off and centred, ready for the
    // next life.
    for (const auto* fx : {&dieFx, &smokeFx}) {
        if (!*fx) continue;
        (*fx)->SetActive(false);
        (*fx)->GetTransform()->SetParent(t, false);
        (*fx)->GetTransform()->SetLocalPosition(glm::vec3(0.0f));
    }
    if (rb) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
        rb->constraints = FreezePositionY | FreezeRotation;
        rb->useGravity = false;
        rb->isKinematic = false;
        rb->drag = runDrag_;
    }
    // The wear object may have been thrown, so it goes back under the unit's first child, or the
    // unit itself if it has none, one unit up and unrotated.
    if (wear) {
        wear->SetActive(false);
        engine::Transform* holder = t->ChildCount() > 0 ? t->GetChild(0) : t;
        wear->GetTransform()->SetParent(holder, false);
        wear->GetTransform()->SetLocalPosition(glm::vec3(0.0f, 1.0f, 0.0f));
        wear->GetTransform()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    roleType = RoleType::None;
    status = AnimationStatus::None;
    // Only a piece still in hand is hidden here; one already thrown is no longer curEquipment.
    if (curEquipment) curEquipment->SetActive(false);
    curEquipment = nullptr;
    isDie = isFight = isInvincible = isMove = isLead = false;
    isImpact = isFinallyMove = isUpDown = isDrop = isArrive = isHarmBoss = false;
    isUPSlope = false;
    invincibleTimer = 0.0f;
    fightTarget = nullptr;
    finalMoveSpeed = 23.0f;
    numRole = 1;
    numAtk = 1;
    // A unit of no side is a trigger again (as when it was made), and a rise cut short by the
    // death must not leave its collider off for the next life.
    SetColliderTrigger(true);
    SetColliderEnabled(true);
}

// ---- physics helpers ----------------------------------------------------------------------------

void RoleControl::SetColliderTrigger(bool trigger) {
    if (m_collider) m_collider->isTrigger = trigger;
}

void RoleControl::SetColliderEnabled(bool enabled) {
    if (m_collider) m_collider->SetEnabled(enabled);
}

void RoleControl::SetGravity(bool on) {
    // A unit without a rigid body is accepted and the call does nothing, as with the collider
    // helpers above.
    if (rb) rb->useGravity = on;
}

}  // namespace game
