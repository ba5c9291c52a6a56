// engine/physics — registers the physics components (colliders, rigid body, character
// controller) with the component registry, with their fields by name.
#pragma once

namespace engine {

void RegisterPhysicsComponents();

}  // namespace engine
