// engine/assets — registers the engine's own component types (colliders, meshes, widgets, ...)
// with the component registry. Call once at start-up, before loading any scene or template.
#pragma once

namespace engine {

void RegisterEngineComponents();

}  // namespace engine
