// The death effects of the skins, one template per skin number, indexed like the skin
// materials. Found by the name "RoleDieFxAll"; no behaviour of its own.
#pragma once

#include <vector>

#include "engine/assets/template.h"
#include "engine/core/behaviour.h"

namespace game {

class RoleDieFxAll : public engine::Behaviour {
  public:
    std::vector<engine::TemplateRef> DieFxAll;
};

}  // namespace game
