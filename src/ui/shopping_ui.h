// The skins shop on "CanvasShopping". Only the skin materials are here so far: wearers (the
// crowd) read skin1[GetSkinID()] when they are created.
//
// TODO(shop): the skins panel, cards, prices and buttons.
#pragma once

#include <vector>

#include "engine/core/behaviour.h"

namespace engine {
struct Material;
}

namespace game {

class ShoppingUI : public engine::Behaviour {
  public:
    // The skin materials by skin number (entry 0 is the starting skin).
    std::vector<const engine::Material*> skin1;
};

}  // namespace game
