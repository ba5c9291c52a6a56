// The base of every crowd (the player's crowd, enemy crowds, neutral groups): the contract
// through which a unit talks to the crowd it belongs to. The base does nothing.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"

namespace game {

class RoleControl;

class GroupControlBase : public engine::Behaviour {
public:
    virtual void AddNewMember(RoleControl* member, bool isInit) {}
    virtual void GroupJoin(GroupControlBase* group) {}
    virtual void ReduceMember(RoleControl* member) {}
    virtual void Shake() {}
    virtual RoleControl* GetRandomEnermy() { return nullptr; }
    virtual void MultipleGroup(int times) {}
    virtual int GetGroupCount() { return 0; }
    // Units kept in reserve beyond the visible ones (the trace reports both).
    virtual int HiddenCount() { return 0; }
    virtual void StartFight() {}
    virtual void AddSpeedBuff(float duration, float mul) {}
    virtual void GroupGainEquipment() {}
    virtual void RotateDiretion(glm::vec3 startPos, glm::vec3 endPos, glm::vec3 centerPos,
                                float angle) {}
    virtual float LimitCenterY() { return 0.0f; }
    virtual glm::vec3 ResetPostion(glm::vec3 pos) { return pos; }
};

}  // namespace game
