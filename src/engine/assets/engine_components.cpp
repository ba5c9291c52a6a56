#include "engine/assets/engine_components.h"

namespace engine {

// Each module registers its components here, one line each.
void RegisterEngineComponents() {}

}  // namespace engine
