#include "engine/assets/engine_components.h"

#include "engine/anim/anim_components.h"
#include "engine/audio/audio_components.h"
#include "engine/render/render_components.h"
#include "engine/physics/physics_components.h"
#include "engine/ui/ui_components.h"

namespace engine {

// Each module registers its components here, one line each.
void RegisterEngineComponents() {
    RegisterRenderComponents();
    RegisterAnimComponents();
    RegisterPhysicsComponents();
    RegisterUiComponents();
    RegisterAudioComponents();
}

}  // namespace engine
