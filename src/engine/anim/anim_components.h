// engine/anim — registers the animation components (Animator, DemoCrowd) with the component
// registry. Called from RegisterEngineComponents().
#pragma once

namespace engine {

void RegisterAnimComponents();

}  // namespace engine
