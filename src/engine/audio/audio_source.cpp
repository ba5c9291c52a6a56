/*
 * Plays one main clip and a list of one-shots for a scene object, keeping its own clock beside the
 * mixer's. Starting a sound stores a channel and token, and later volume, pause and halt calls
 * pass both back. Each frame OnUpdate pushes a changed volume to the mixer, then Advance counts
 * down the delay, moves the main clip's time and drops finished one-shots. Playing state therefore
 * comes from frame time and clip length, even when no channel was obtained.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/audio_internal.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace engine {
namespace {

// NaN (a volume computed by a script) is silence: the mixer takes whole numbers only.
float EffectiveVolume(const AudioSource& s) {
    // Every comparison with NaN is false, so the negated test sends NaN to 0 along with zero and
    // negative volumes.
    return s.mute || !(s.volume > 0.0f) ? 0.0f : std::min(s.volume, 1.0f);
}

}  // namespace

AudioSource::~AudioSource() {
    StopMain();
    for (const Voice& v : oneShots_) audio_internal::HaltChannel(v.channel, v.token);
}

// Only the path is stored; a clip already playing goes on until the next start.
void AudioSource::SetClip(const AudioClip* c) { clip = AudioClipRef(c ? c->Path() : std::string()); }

void AudioSource::SetVolume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    RefreshVolumes();
}


void AudioSource::RefreshVolumes() {
    const float v = EffectiveVolume(*this);
    // This value is never NaN, so the comparison in OnUpdate settles after one refresh.
    appliedVolume_ = v;
    audio_internal::SetChannelVolume(channel_, token_, v);
    for (const Voice& o : oneShots_) audio_internal::SetChannelVolume(o.channel, o.token, v * o.scale);
}

void AudioSource::StartMain() {
    const AudioClip* c = Clip();
    if (!c) {
        log::Dev("audio source on \"{}\": no clip to play", Owner()->Name());
        return;
    }
    // Kept apart from `clip`, so changing that field midway does not alter the length Advance
    // measures against.
    playingClip_ = c;
    playing_ = true;
    paused_ = false;
    time_ = 0.0f;
    appliedVolume_ = EffectiveVolume(*this);
    // A result of -1 is not a failure here: the clip still counts as playing and ends on time.
    channel_ = audio_internal::StartChannel(*c, loop, appliedVolume_, token_);
    Audio::RecordPlay(Owner()->Name(), c->Name(), false);
}

void AudioSource::StopMain() {
    audio_internal::HaltChannel(channel_, token_);
    channel_ = -1;
    token_ = 0;
    playing_ = false;
    time_ = 0.0f;
    playingClip_ = nullptr;
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        log::Dev("audio source on \"{}\" is not active: nothing plays", Owner()->Name());
        return;
    }
    pending_ = -1.0f;
    paused_ = false;
    StopMain();
    StartMain();
}

void AudioSource::PlayDelayed(float seconds) {
    if (!IsActiveAndEnabled()) {
        log::Dev("audio source on \"{}\" is not active: nothing plays", Owner()->Name());
        return;
    }
    // Zero, negative and NaN delays all start at once.
    if (!(seconds > 0.0f)) {
        Play();
        return;
    }
    // The source restarts: what it plays stops now, its clip starts after the delay.
    StopMain();
    paused_ = false;
    pending_ = seconds;
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale) {
    if (!c || !IsActiveAndEnabled()) return;
    Voice v;
    v.clip = c;
    v.left = c->Length();
    v.scale = std::max(0.0f, volumeScale);
    v.channel = audio_internal::StartChannel(*c, false, EffectiveVolume(*this) * v.scale, v.token);
    // A one-shot begun while the source is paused waits with the others until UnPause.
    if (paused_) audio_internal::PauseChannel(v.channel, v.token, true);
    oneShots_.push_back(v);
    Audio::RecordPlay(Owner()->Name(), c->Name(), true);
}

void AudioSource::Pause() {
    if (paused_) return;
    paused_ = true;
    audio_internal::PauseChannel(channel_, token_, true);
    for (const Voice& v : oneShots_) audio_internal::PauseChannel(v.channel, v.token, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    audio_internal::PauseChannel(channel_, token_, false);
    for (const Voice& v : oneShots_) audio_internal::PauseChannel(v.channel, v.token, false);
}

void AudioSource::Stop() {
    pending_ = -1.0f;
    paused_ = false;
    StopMain();
    for (const Voice& v : oneShots_) audio_internal::HaltChannel(v.channel, v.token);
    oneShots_.clear();
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnUpdate() {
    // `mute` and `volume` are fields a script may set directly: what plays follows them.
    if (EffectiveVolume(*this) != appliedVolume_) RefreshVolumes();
    Advance(Time::UnscaledDelta());
}

void AudioSource::Advance(float dt) {
    if (paused_ || Audio::PausedAll() || dt <= 0.0f) return;
    // With 0.5 s pending and steps of 0.3 s, the second step reaches -0.1 and starts the clip at
    // time 0; the overshoot is not carried over.
    if (pending_ >= 0.0f) {
        pending_ -= dt;
        if (pending_ <= 0.0f) {
            pending_ = -1.0f;
            StartMain();
        }
    } else if (playing_) {
        time_ += dt;
        const float length = playingClip_ ? playingClip_->Length() : 0.0f;
        if (loop && length > 0.0f) {
            // Keeps the overshoot: a 2 s clip at 1.9 s plus 0.3 s wraps to 0.2 s.
            time_ = std::fmod(time_, length);
        } else if (time_ >= length) {
            // Ended by itself: the mixer's channel has run out too (and may already be reused).
            playing_ = false;
            time_ = 0.0f;
            playingClip_ = nullptr;
            channel_ = -1;
            token_ = 0;
        }
    }
    for (Voice& v : oneShots_) v.left -= dt;
    oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [](const Voice& v) { return v.left <= 0.0f; }),
                    oneShots_.end());
}

}  // namespace engine
