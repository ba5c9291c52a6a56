// One small fighter: a rig with an animator, a capsule collider and a rigid body, optional
// equipment and three effects (smoke, death, a spare "wear" piece). The same class serves the
// player's crowd, enemy crowds and neutral groups. A unit does not steer itself while it belongs
// to the player's crowd: it reacts to what it touches, plays its animations, dies or loses its
// equipment, and goes back to the pool "RolePool" after death.
//
// Life: pooled (inactive) -> joined a side (JoinGroup, or neutral) -> idle or running -> maybe
// fighting, on a slope, dropping -> dead (Die / DropDie: object hidden) -> recycled after 1.5 s or
// 1.3 s (Renew, back to the pool) -> reused. Dancing is final until recycling.
//
// Contacts are sorted by the other object's tag in a fixed order (HandleContact); a step that
// ends the handling is marked there. Double deaths are harmless: Die and DropDie ignore a dead
// unit and the crowd ignores a unit that is no longer its member.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "crowd/animation_status.h"
#include "crowd/role_type.h"
#include "engine/assets/template.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace engine {
class Animator;
class CapsuleCollider;
class MeshRenderer;
class RigidBody;
class Mesh;
struct Material;
}  // namespace engine

namespace game {

class GroupControlBase;
class RoleAnimationEvent;

class RoleControl : public engine::Behaviour {
  public:
    // How long a trap's hit protects an armed unit, and when a dead unit goes back to the pool.
    static constexpr float kInvincibleDuration = 1.0f;
    static constexpr float kRecycleDelay = 1.5f;
    static constexpr float kDropRecycleDelay = 1.3f;
    static constexpr float kDropDieDelay = 1.0f;
    static constexpr float kRiseTime = 0.3f;
    static constexpr float kDropPushForce = 1000.0f;

    engine::Ref<engine::Transform> rolebody;
    engine::Ref<engine::SceneObject> smokeFx;
    RoleType roleType = RoleType::None;
    // The rig whose skin-coloured parts take the crowd's material.
    engine::Ref<engine::SceneObject> body;
    engine::Ref<engine::SceneObject> dieFx;
    bool isMove = false;
    bool isLead = false;
    engine::Ref<engine::SceneObject> wear;
    std::vector<engine::Ref<engine::SceneObject>> EquipmentList;
    engine::Ref<GroupControlBase> parent;
    float moveSpeed = 0.0f;
    float moveXZSpeed = 11.0f;
    float rotateSpeed = 1.8f;
    float curMoveSpeed = 0.0f;
    engine::Ref<engine::Animator> m_animator;
    engine::Ref<engine::Transform> Target;
    engine::Ref<engine::RigidBody> rb;
    bool isDie = false;
    bool isFight = false;
    bool isInvincible = false;
    float invincibleTimer = 0.0f;
    float invincibleDuration = kInvincibleDuration;
    engine::Ref<RoleControl> fightTarget;
    engine::Ref<engine::CapsuleCollider> m_collider;
    AnimationStatus status = AnimationStatus::None;
    glm::vec3 stopPos{0.0f};
    engine::Ref<engine::SceneObject> curEquipment;
    engine::Ref<engine::Transform> equipmentParent;
    glm::vec3 equipmentStartRotate{0.0f};
    float m_atk = 1.0f;
    bool isUpDown = false;
    bool isDrop = false;
    glm::vec3 DropPos{0.0f};
    bool isUPSlope = false;
    int numRole = 1;
    int numAtk = 1;
    bool isHarmBoss = false;
    engine::Ref<RoleAnimationEvent> animationEvent;
    bool isInAtkArea = false;
    float finalMoveSpeed = 30.0f;
    bool isImpact = false;
    bool isFinallyMove = false;
    bool isArrive = false;
    int currentTag = 0;
    glm::vec3 randomOffset{0.0f};

    // The skin worn now and the last animator trigger set (for logs and tests).
    const engine::Mesh* roleMesh = nullptr;
    const engine::Material* material = nullptr;
    std::string lastTrigger;
    // Bumped by every new pull into the crowd's formation and by a recycle: the routine of an
    // older pull sees it and ends, so one unit is never pulled towards two places at once.
    uint32_t pullToken = 0;

    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    // Sorts a contact with `other` by its tag (the physics contact calls end here).
    void HandleContact(engine::SceneObject* other);

    void StartMove();
    void StopMove();
    void Dance();
    void StartFight();
    // The body mesh (on the rig's first skin part; none keeps the rig's) and the skin material.
    void SetRole(const engine::Mesh* mesh, const engine::Material* skin);
    void JoinGroup(RoleType type, const glm::vec3& angles, const engine::Material* appearance,
                   const engine::TemplateRef& dieFxTemplate, float atkValue);
    void SetParent(GroupControlBase* group);
    void SetMoveSpeed(float speed) { moveSpeed = speed; }
    void SetRoleAtk(float atk) { m_atk = atk; }
    void SetNum(int n) { numRole = n; }
    void SetNumAtk(int n) { numAtk = n; }
    void Lead(bool lead, RoleControl* lastLead);
    void GainEquipment();
    bool isEquipment() const;
    // Spawns a new unit of this unit's crowd at local `pos`, jittered by up to ±offset in x and
    // z, rising from one unit below. Returns it (null when the pool cannot give one).
    RoleControl* MultipleRole(const glm::vec3& pos, float offset);
    void ShowSmokeFx();
    void ShowFx(engine::SceneObject* fx, float hideDelay);
    void StartUpAnimation();
    void Die(bool isCanInvincible);
    void DropDie();
    void Recycling();
    void Renew();

    // The animator's trigger (and the record of it).
    void SetTrigger(std::string_view name);

  private:
    void DropEquipment();
    void ShowDieFx();
    void EnemyChase();
    void SetColliderTrigger(bool trigger);
    void SetColliderEnabled(bool enabled);
    void SetGravity(bool on);
    engine::Routine RiseRoutine();

    std::string dieFxPath_;  // the template the current death effect was made from
    // The rig's renderers that wear the skin (found at creation: those wearing the rig's body
    // material), so eyes and weapons keep their own look.
    std::vector<engine::Ref<engine::MeshRenderer>> skinParts_;
    bool firstFrameDone_ = false;
    uint32_t riseToken_ = 0;  // a newer rise (or a recycle) ends an older one
    float runDrag_ = 0.0f;    // the template's drag, which a fall into a hole drops
};

}  // namespace game
