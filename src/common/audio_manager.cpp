#include "common/audio_manager.h"

#include <vector>

#include "data/g.h"
#include "engine/core/scene_object.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"

namespace game {

AudioManager* AudioManager::instance = nullptr;

void AudioManager::OnCreate() {
    if (instance && instance != this) {
        // A sound player of a later scene: the first one keeps playing.
        engine::Destroy(Owner());
        return;
    }
    instance = this;
    TakeSources();
}

void AudioManager::TakeSources() {
    std::vector<engine::AudioSource*> sources;
    Owner()->GetComponents(sources);
    if (sources.size() >= 1) srcBgm = sources[0];
    if (sources.size() >= 2) srcSfx = sources[1];
}

void AudioManager::OnStart() {
    if (instance != this) return;
    TakeSources();
    // Every clip is found and decoded now, so that a missing or broken sound file is named when
    // the game starts, not the first time it plays, minutes into a level.
    for (const engine::AudioClipRef* ref :
         {&tap, &pick, &tab, &ticking, &dead, &equip, &hit, &gold, &vitory, &upgrade}) {
        if (const engine::AudioClip* clip = ref->Get()) clip->Chunk();
    }
    engine::DontDestroyOnLoad(Owner());
    // Nothing in the game starts the music, so the player starts it itself.
    PlayBgm();
}

void AudioManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void AudioManager::PlaySfx(const engine::AudioClipRef& clip, float delay, float volumn) {
    if (engine::Prefs::GetInt(G::AUDIO, 1) == 0) return;
    if (!srcSfx) return;
    const engine::AudioClip* c = clip.Get();
    srcSfx->SetClip(c);
    srcSfx->SetVolume(volumn);
    if (delay > 0.0f) {
        srcSfx->PlayDelayed(delay);
    } else if (c) {
        srcSfx->PlayOneShot(c);
    }
}

void AudioManager::PlayBgm() {
    if (!srcBgm) return;
    if (engine::Prefs::GetInt(G::AUDIO, 1) != 0) {
        if (srcBgm->IsPaused()) {
            srcBgm->UnPause();
        } else if (!srcBgm->IsPlaying()) {
            srcBgm->Play();
        }
    } else {
        srcBgm->Pause();
    }
}

void AudioManager::PauseBgm() {
    if (srcBgm) srcBgm->Pause();
}

void AudioManager::Dead() {
    if (!isPlayDead) return;
    isPlayDead = false;
    PlaySfx(dead, 0, 1);
    Invoke("ResetDead", delayTime, [this] { isPlayDead = true; });
}

void Haptics::Feedback() {
    if (engine::Prefs::GetInt(G::HAPTICS, 1) != 0) engine::Haptics::Vibrate();
}

}  // namespace game
