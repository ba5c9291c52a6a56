// engine/audio — mixer channels for sources. A channel is owned by the token of the voice that
// started it; calls with a stale token (the channel finished and was reused) do nothing.
#pragma once

#include <cstdint>

namespace engine {
class AudioClip;
}

namespace engine::audio_internal {

// Starts `clip` on a free channel; returns the channel (or -1: no device, no free channel) and
// sets `token`.
int StartChannel(const AudioClip& clip, bool loop, float volume, uint64_t& token);
void HaltChannel(int channel, uint64_t token);
void PauseChannel(int channel, uint64_t token, bool paused);
void SetChannelVolume(int channel, uint64_t token, float volume);

}  // namespace engine::audio_internal

namespace engine::audio_internal {

// Frees every clip's mixer data (the device is closing); clips keep their names and lengths.
void ReleaseAllChunks();

}  // namespace engine::audio_internal
