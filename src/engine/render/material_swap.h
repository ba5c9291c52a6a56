// engine/render — swaps one material for another on every mesh renderer of its object and the
// object's descendants: one rig template serves several looks (blue player units, red enemies,
// skins). Applied when the object is created; Apply() does it again (after a skin change).
#pragma once

#include "engine/core/behaviour.h"

namespace engine {

struct Material;

class MaterialSwap final : public Behaviour {
public:
    const Material* from = nullptr;
    const Material* to = nullptr;

    void OnCreate() override { Apply(); }
    // Returns how many renderers changed.
    int Apply();
};

}  // namespace engine
