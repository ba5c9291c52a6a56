// The player's crowd: one object that carries its units as children and runs forward as a block.
// One unit, the leader, is pinned to the crowd's local origin; every other unit holds a place in
// a disc around it whose radius grows with the crowd's size. The crowd follows the finger
// sideways within ±8 of the track's centre line, multiplies at gates up to 300 visible units
// plus a hidden reserve (a number) that refills it as units are lost, and arms all its units at
// a weapon pickup.
//
// Frames: the crowd moves its track parent ("moveRotate") forward; the camera target and look
// point ride on the track parent, so sideways steering moves the crowd but not the camera. Unit
// positions are read and written in the crowd's local frame. Invariants: the leader is the
// member with isLead set (while the crowd is not empty); every member is a child of the crowd and
// has it as its parent; at most limitMaxRoles members are visible.
#pragma once

#include <deque>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "crowd/crowd_formation.h"
#include "crowd/group_control_base.h"
#include "crowd/role_type.h"
#include "engine/assets/template.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace engine {
class Mesh;
struct Material;
}  // namespace engine

namespace game {

class LevelControl;
class RoleControl;

class PlayerGroupControl : public GroupControlBase {
  public:
    static constexpr float kForwardSpeed = 20.0f;
    static constexpr float kSteeringGain = 25.0f;  // units of sideways travel per screen width
    static constexpr float kGateSlowSpeed = 15.0f;  // a brief slow-down at every gate
    static constexpr float kPullSpeed = 10.0f;      // units/s of pull-in and hole closing
    static constexpr int kUnitLayer = 8;
    static constexpr int kSpareUnits = 10;
    static constexpr float kTraceInterval = 0.5f;

    // ---- template settings ----
    const engine::Mesh* roleMesh = nullptr;
    engine::Ref<engine::Transform> range;  // the ground ring; its local position is the centre
    const engine::Material* groupMaterial = nullptr;
    RoleType groupType = RoleType::Player;
    engine::Ref<engine::Transform> centerTarget;
    engine::TemplateRef dieFx;
    engine::Ref<engine::SceneObject> UIText;  // the count label; hidden until the level starts

    // ---- state ----
    engine::Ref<RoleControl> role;                    // the leader
    std::string numbers;                              // the count label's text
    std::vector<engine::Ref<RoleControl>> roleGroup;  // visible members, in joining order
    glm::vec3 cameraOffset{0.0f};
    float moveSpeedForward = kForwardSpeed;
    float moveSpeedRight = kSteeringGain;
    float currentMoveSpeed = kForwardSpeed;
    bool isMove = false;
    float startCamView = 60.0f;
    engine::Ref<LevelControl> control;
    bool isFight = false;
    bool isAddSpeed = false;
    float timer = 0.0f;
    float duration = 0.0f;
    engine::Ref<engine::Transform> mainCamera;
    float cameraOffsetY = 0.0f;
    glm::vec3 startCameraOffset{0.0f};
    glm::vec3 startpos{0.0f};
    float maxMove = 3.0f;
    int maxCount = 300;
    float endZ = 280.0f;
    float startZ = 0.0f;
    bool isShake = false;
    float shakeTimer = 0.0f;
    float shakeDuration = 0.5f;
    CrowdFormation formation;  // startRange, currentRange, CosSinList, fullCount, angleCount
    float curOffsetX = 0.0f;
    float curMoveDistance = 0.0f;
    engine::Ref<engine::SceneObject> rotateMoveParent;
    bool isXMove = true;
    engine::Ref<engine::Transform> cameraTarget;
    engine::Ref<engine::Transform> lookTarget;
    int limitMaxRoles = 300;
    int currentHideRoles = 0;
    int roleCount = 0;
    int equipmentHideRoles = 0;
    bool isVictory = false;
    bool isFail = false;  // lost: the crowd stays stopped whatever the finger does
    bool isCenterFollow = true;
    bool isShootRay = false;
    uint32_t rayMask = 8192;
    engine::Ref<engine::Transform> testBallF, testBallB, testCenter;
    engine::Ref<engine::Transform> frontPoint, centerPoint, backPoint;
    bool isMultiple = false;
    float intervalMutiple = 0.5f;
    float multipleTimer = 0.0f;
    std::vector<engine::Ref<engine::SceneObject>> _bk_role;
    engine::TemplateRef _bk_role_prefab{"RolePrefabs/Role"};
    std::deque<engine::Ref<engine::SceneObject>> _unactive_role;
    int startRoleCount = 0;
    float roleAtk = 1.0f;
    float lastValue = 0.0f;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    // ---- the unit's contract ----
    void AddNewMember(RoleControl* member, bool isInit) override;
    void ReduceMember(RoleControl* member) override;
    void Shake() override;
    void MultipleGroup(int times) override;
    int GetGroupCount() override { return static_cast<int>(roleGroup.size()); }
    int HiddenCount() override { return currentHideRoles; }
    void AddSpeedBuff(float duration, float mul) override;
    void GroupGainEquipment() override;
    float LimitCenterY() override;
    glm::vec3 ResetPostion(glm::vec3 pos) override;

    // ---- formation ----
    engine::Transform* GetLead() const;
    glm::vec3 RingCentre() const;
    glm::vec3 RandomRaduisPosition(const glm::vec3& center, float raduis, int times, int maxCount,
                                   bool needOut);
    bool IsEmptyPosition(const glm::vec3& position, float raduis);
    void UpdateRangeShow(int n);
    void CheckRoleRange(RoleControl* member);
    void CheckRoleRange();
    bool IsRoleInRange(RoleControl* member, const glm::vec3& centre, float range, bool needOffset);
    void UpdateGroup(bool isInit);
    void UpdateGroupByUI();
    engine::SceneObject* GetBkRole();
    void GameStart();

    // ---- growth and loss ----
    RoleControl* RandMember();
    void AddRoleGM();
    void RenewSpeed() { moveSpeedForward = currentMoveSpeed; }
    void Supplement();
    void UpdateText();
    int currentEquipment() const;
    void HideRoleRepace();
    // The play screen's pop-up for a crowd that grew (join) or shrank (drop).
    void ShowPopup(bool grew);
    // Spawns one clone at `pos` without a member to spawn it (the member that was to clone has
    // died or left); same result as RoleControl::MultipleRole.
    RoleControl* SpawnClone(const glm::vec3& pos, float offset);

    // ---- steering ----
    void TouchStart();
    void TouchMove(glm::vec2 offset);
    void TouchEnd();

    // ---- end of the level ----
    // The boss phase begins at the finish marker: the crowd stops running for good (touches no
    // longer start or steer it) and its ground ring goes. TODO(boss): take the boss, frame it
    // with the camera and charge it.
    void TargetShow();
    void ShowFail();

    // The displayed size: visible members plus the reserve.
    int DisplayCount() const { return static_cast<int>(roleGroup.size()) + currentHideRoles; }

  private:
    void SetUpTrack();
    void SetNewLead(RoleControl* oldLead);
    void ApplyAttack(float atk, bool showEffect);
    int RemoveMember(RoleControl* member);
    std::span<const glm::vec3> MemberPositions();
    void ShootRays();
    engine::Routine MultipleRoleRoutine(engine::Ref<RoleControl> member, int t);
    engine::Routine RoleMoveToTarget(engine::Ref<RoleControl> member, glm::vec3 target);
    engine::Routine MoveToPlace(engine::Ref<RoleControl> member, glm::vec3 place);

    std::vector<glm::vec3> positions_;  // reused buffer of member positions for place searches
    float traceTimer_ = 0.0f;
    bool setUp_ = false;
};

}  // namespace game
