// The player's crowd: one object that carries its units as children and runs forward as a block,
// steered sideways by the finger.
//
// TODO: the formation (place search, radius growth, joining, pull-in, ground rays), growth and
// loss, and the camera approach are still to come; this class runs the crowd forward and steers it.
#pragma once

#include <vector>

#include "crowd/group_control_base.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace game {

class LevelControl;

class PlayerGroupControl : public GroupControlBase {
public:
    engine::Ref<engine::SceneObject> UIText;  // the count label; hidden until the level starts
    std::vector<engine::Ref<RoleControl>> roleGroup;
    float moveSpeedForward = 20.0f;
    float moveSpeedRight = 25.0f;
    float currentMoveSpeed = 20.0f;
    bool isMove = false;
    engine::Ref<LevelControl> control;
    bool isFight = false;
    float endZ = 280.0f;
    float startZ = 0.0f;
    float curOffsetX = 0.0f;
    float curMoveDistance = 0.0f;
    bool isXMove = true;
    bool isVictory = false;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    int GetGroupCount() override { return static_cast<int>(roleGroup.size()); }
    void GameStart();
    void UpdateGroupByUI() {}

    void TouchStart();
    void TouchMove(glm::vec2 offset);
    void TouchEnd();

private:
    float traceTimer_ = 0.0f;
};

}  // namespace game
