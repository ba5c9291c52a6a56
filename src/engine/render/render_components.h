// engine/render — registers the render components with the component registry (their template
// fields are listed in render_components.cpp). Called from RegisterEngineComponents().
#pragma once

namespace engine {

void RegisterRenderComponents();

}  // namespace engine
