// engine/audio — registers AudioSource (clip by asset path, volume, loop, playOnAwake, mute)
// with the component registry.
#pragma once

namespace engine {

void RegisterAudioComponents();

}  // namespace engine
