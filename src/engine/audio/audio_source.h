// engine/audio — a sound source on a scene object: one clip it plays (music, or the last effect
// put on it) plus any number of one-shots mixed on top.
//
//   Play()              restarts the source's clip from its start (looping if `loop`)
//   PlayDelayed(d)      stops the source's clip now and starts it again after d seconds (real
//                       time); a later Play/PlayDelayed/Stop replaces the pending start
//   PlayOneShot(c, v)   plays c once at volume × v on top of whatever plays; does not touch the
//                       source's clip and is not stopped by the next Play
//   Pause()/UnPause()   hold and resume the clip and the one-shots where they are
//   Stop()              ends the clip, a pending delayed start and the one-shots
// IsPlaying() is about the source's clip only (a pending delayed start is not playing yet).
// Deactivating the object stops the source; `playOnAwake` starts it when it is enabled.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    AudioClipRef clip;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;  // set directly, it applies to what plays from the next frame

    ~AudioSource() override;

    const AudioClip* Clip() const { return clip.Get(); }
    void SetClip(const AudioClip* c);
    float Volume() const { return volume; }
    void SetVolume(float v);

    void Play();
    void PlayDelayed(float seconds);
    void PlayOneShot(const AudioClip* c, float volumeScale = 1.0f);
    void Pause();
    void UnPause();
    void Stop();

    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    bool HasPendingStart() const { return pending_ >= 0.0f; }
    // Seconds into the clip.
    float PlaybackTime() const { return time_; }
    int OneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    // Advances by `dt` seconds (OnUpdate does it with the unscaled frame time; the application
    // pause keeps it still).
    void Advance(float dt);

private:
    struct Voice {
        const AudioClip* clip = nullptr;
        float left = 0.0f;
        float scale = 1.0f;
        int channel = -1;
        uint64_t token = 0;
    };
    void StartMain();
    void StopMain();
    void RefreshVolumes();

    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0.0f;
    float appliedVolume_ = 1.0f;  // what the playing voices were last given
    float pending_ = -1.0f;  // seconds until a delayed start; < 0 none
    const AudioClip* playingClip_ = nullptr;
    int channel_ = -1;
    uint64_t token_ = 0;
    std::vector<Voice> oneShots_;
};

}  // namespace engine
