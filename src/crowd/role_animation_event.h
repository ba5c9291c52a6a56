// The receiver of a unit's animation events: the attack window of the attack-run clip. The
// animator calls AttackStart and AttackEnd by name at the clip's event times.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class RoleAnimationEvent : public engine::Behaviour {
  public:
    bool isCanAtk = false;

    void OnStart() override { isCanAtk = true; }
    void AttackStart() { isCanAtk = false; }
    void AttackEnd() { isCanAtk = true; }
};

}  // namespace game
