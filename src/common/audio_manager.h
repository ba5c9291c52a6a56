// The one sound player: a music source and an effects source on one object that survives scene
// loads. Every effect honours the stored sound switch "Audio" at the moment it plays; the death
// sound is rate-limited so a crowd losing many units at once plays it once.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace game {

class AudioManager : public engine::Behaviour {
public:
    static AudioManager* instance;

    engine::AudioClipRef tap, pick, tab, ticking, dead, equip, hit, gold, vitory, upgrade;
    engine::Ref<engine::AudioSource> srcBgm;
    engine::Ref<engine::AudioSource> srcSfx;
    float delayTime = 0.1f;
    bool isPlayDead = true;

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

    void PlaySfx(const engine::AudioClipRef& clip, float delay, float volumn);
    void PlayBgm();
    void PauseBgm();
    void Tap() { PlaySfx(tap, 0, 1); }
    void Pick() { PlaySfx(pick, 0, 1); }
    void Tick() { PlaySfx(ticking, 0, 1); }
    void Equip() { PlaySfx(equip, 0, 1); }
    void Hit() { PlaySfx(hit, 0, 1); }
    void PickUPGold() { PlaySfx(gold, 0, 1); }
    void Victory() { PlaySfx(vitory, 0, 1); }
    void Upgarde() { PlaySfx(upgrade, 0, 1); }
    void Dead();

private:
    void TakeSources();
};

// The device's short vibration, when the stored "Haptics" switch allows it.
class Haptics {
public:
    static void Feedback();
};

}  // namespace game
