// engine/anim — a stand-in crowd for renderer demos and benchmarks (until the game's own crowd
// runs in a scene): instantiates `count` copies of a unit template in a packed disc under its
// object, starts their run animation, and carries the disc down the track, back to `startZ`
// after `endZ`. A label, if given, shows the head count above the crowd.
#pragma once

#include <string>

#include "engine/assets/template.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace engine {

class TextLabel;

class DemoCrowd final : public Behaviour {
public:
    std::string unit;  // template path ("Rigs/Unit")
    int count = 300;
    float spacing = 0.5f;   // world units between neighbours
    float speed = 6.0f;     // world units per second along +z
    float startZ = 0.0f;
    float endZ = 100.0f;
    std::string trigger = "Run";
    Ref<TextLabel> label;
    float labelHeight = 3.0f;

    void OnStart() override;
    void OnUpdate() override;
    int Spawned() const { return spawned_; }

private:
    int spawned_ = 0;
};

}  // namespace engine
