// Sound sources: one-shots on top, delayed play restarting the source, pause, ends of clips —
// the same with the dummy output device and with no device at all.
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <SDL_mixer.h>
#include <unistd.h>

#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace {

using engine::Audio;
using engine::AudioClip;
using engine::AudioSource;

// One folder per test process: ctest runs the cases of this file in parallel processes.
const std::string kRoot = std::string(CROWDKEEP_BINARY_DIR) + "/audio_test_assets_" + std::to_string(getpid());

// Writes a mono 16-bit PCM WAV file. The header fields must come in exactly this order. WAV
// numbers are little-endian, so on a little-endian host they can be written just as they lie in
// memory.
void WriteTone(const std::string& name, float seconds) {
    std::filesystem::create_directories(kRoot + "/sounds");
    std::ofstream out(kRoot + "/sounds/" + name + ".wav", std::ios::binary);
    // Two bytes per sample: 2 s gives 44100 samples and 88200 bytes.
    const uint32_t rate = 22050, n = static_cast<uint32_t>(seconds * rate), bytes = n * 2;
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is the other 36 of the 44 header bytes
    // plus the samples.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    // A square wave, 25 samples high and 25 low, which at 22050 samples a second is 441 Hz. The
    // cast keeps the bit pattern of -3000.
    for (uint32_t i = 0; i < n; ++i) u16(static_cast<uint16_t>((i % 50) < 25 ? 3000 : -3000));
}

// Param: true runs on the dummy output device, false with no device (silent mode).
class AudioSourceTest : public ::testing::TestWithParam<bool> {
protected:
    // The files are written once and shared by the tests of the suite, which do not change them.
    static void SetUpTestSuite() {
        WriteTone("long", 2.0f);
        WriteTone("short", 0.2f);
        WriteTone("beep", 1.0f);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(kRoot); }
    void SetUp() override {
        engine::log::SetQuiet(true);
        // Without this call there is no device, and the same expectations must hold in silent
        // mode.
        if (GetParam()) {
            ASSERT_TRUE(Audio::Open(true));
        }
        engine::Assets::AddRootFront(kRoot);
        // Drops errors left from before, so a test can count its own.
        engine::Assets::TakeErrors();
        AudioClip::ClearCache();
        engine_ = std::make_unique<engine::Engine>();
        auto* o = engine::SceneObject::Create("AudioManager");
        music = o->AddComponent<AudioSource>();
        sfx = o->AddComponent<AudioSource>();
        longClip = AudioClip::Load("sounds/long");
        shortClip = AudioClip::Load("sounds/short");
        beep = AudioClip::Load("sounds/beep");
        ASSERT_TRUE(longClip && shortClip && beep);
        // Empties the play log too, so its entries start with what the test plays.
        Audio::TakePlayLog();
    }
    void TearDown() override {
        // The engine goes before the clip cache, because the sources in its scene were given
        // pointers to cached clips.
        engine_.reset();
        AudioClip::ClearCache();
        Audio::Close();
        // Sets the whole list of roots again, so the test folder no longer comes before the
        // shipped sounds.
        engine::Assets::SetRoots({CROWDKEEP_ASSET_DIR, CROWDKEEP_GEN_ASSET_DIR});
        engine::log::SetQuiet(false);
    }
    // Runs whole engine frames of 1/60 s, rounded to the nearest: 0.45 s is 27 frames.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 60.0f + 0.5f); ++i) engine_->Frame(1.0f / 60.0f);
    }
    std::unique_ptr<engine::Engine> engine_;
    AudioSource* music = nullptr;
    AudioSource* sfx = nullptr;
    const AudioClip* longClip = nullptr;
    const AudioClip* shortClip = nullptr;
    const AudioClip* beep = nullptr;
};

TEST_P(AudioSourceTest, ClipsKnowTheirNameAndLength) {
    EXPECT_EQ(longClip->Name(), "long");
    EXPECT_NEAR(longClip->Length(), 2.0f, 0.01f);
    EXPECT_NEAR(shortClip->Length(), 0.2f, 0.01f);
    EXPECT_EQ(AudioClip::Load("sounds/long"), longClip);  // cached
    EXPECT_EQ(AudioClip::Load("sounds/none"), nullptr);
    const auto errors = engine::Assets::TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("sounds/none"), std::string::npos);
}

TEST_P(AudioSourceTest, DelayedPlayRestartsTheSourceAfterTheDelay) {
    sfx->SetClip(longClip);
    sfx->Play();
    sfx->PlayOneShot(shortClip);
    Seconds(0.1f);
    ASSERT_TRUE(sfx->IsPlaying());

    sfx->SetClip(beep);
    sfx->SetVolume(0.5f);
    sfx->PlayDelayed(0.5f);
    EXPECT_FALSE(sfx->IsPlaying());  // what played stops now
    EXPECT_TRUE(sfx->HasPendingStart());
    EXPECT_EQ(sfx->OneShotsPlaying(), 1);  // one-shots on top are not cut
    // Stops 0.05 s short of the delay. The 0.2 s one-shot has run out by now.
    Seconds(0.45f);
    EXPECT_FALSE(sfx->IsPlaying());
    EXPECT_EQ(sfx->OneShotsPlaying(), 0);  // the short one ended by itself
    // 0.55 s after the call the clip has played for about 0.05 s, hence the limit of 0.06 below.
    Seconds(0.1f);
    EXPECT_TRUE(sfx->IsPlaying());
    EXPECT_FALSE(sfx->HasPendingStart());
    EXPECT_LT(sfx->PlaybackTime(), 0.06f);  // from its start

    // A second delayed play replaces the pending one; Stop drops it.
    sfx->PlayDelayed(0.3f);
    sfx->PlayDelayed(0.6f);
    // Past the first delay of 0.3 s but short of the second, so silence here shows that the first
    // was replaced.
    Seconds(0.4f);
    EXPECT_FALSE(sfx->IsPlaying());
    sfx->Stop();
    // Now 0.9 s after the calls and past the 0.6 s delay, so the dropped start would have been
    // heard.
    Seconds(0.5f);
    EXPECT_FALSE(sfx->IsPlaying());

    const auto log = Audio::TakePlayLog();
    // A delayed play is logged when it starts, not when it is asked for, so the two that never
    // started leave no entry.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].clip, "long");
    EXPECT_EQ(log[1].clip, "short");
    EXPECT_TRUE(log[1].oneShot);
    EXPECT_EQ(log[2].clip, "beep");
    EXPECT_FALSE(log[2].oneShot);
    // 0.1 s of playing plus the 0.5 s delay, give or take about one frame.
    EXPECT_NEAR(log[2].time - log[1].time, 0.6, 0.02);
}

TEST_P(AudioSourceTest, OneShotsPlayOnTopOfTheSourcesClip) {
    music->SetClip(longClip);
    music->loop = true;
    music->Play();
    for (int i = 0; i < 40; ++i) sfx->PlayOneShot(beep);  // a crowd of effects at once
    sfx->PlayOneShot(shortClip, 0.3f);
    Seconds(0.5f);
    EXPECT_TRUE(music->IsPlaying());
    // 40 and not 41: the short clip ended after 0.2 s.
    EXPECT_EQ(sfx->OneShotsPlaying(), 40);
    EXPECT_FALSE(sfx->IsPlaying());  // one-shots are not the source's clip
    // 1.1 s in total, just past the end of the 1 s beeps.
    Seconds(0.6f);
    EXPECT_EQ(sfx->OneShotsPlaying(), 0);
    Seconds(1.5f);
    EXPECT_TRUE(music->IsPlaying());  // looped past its end
    // After 2.6 s a looping 2 s clip should be about 0.6 s into its second round.
    EXPECT_LT(music->PlaybackTime(), 1.0f);
}

TEST_P(AudioSourceTest, PauseHoldsTheClipWhereItIs) {
    music->SetClip(longClip);
    music->Play();
    Seconds(0.5f);
    music->Pause();
    const float at = music->PlaybackTime();
    Seconds(3.0f);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(music->IsPaused());
    EXPECT_FLOAT_EQ(music->PlaybackTime(), at);
    music->UnPause();
    Seconds(1.6f);
    EXPECT_FALSE(music->IsPlaying());  // 0.5 + 1.6 > 2: ended, not looping

    // Play after a pause starts over.
    music->Play();
    music->Pause();
    music->Play();
    EXPECT_FALSE(music->IsPaused());
    EXPECT_FLOAT_EQ(music->PlaybackTime(), 0.0f);

    // Going to the background and back resumes what played, not what was paused before (the
    // music of a player who switched sound off).
    music->Pause();
    sfx->SetClip(beep);
    sfx->Play();
    Audio::SetPausedAll(true);
    Audio::SetPausedAll(false);
    EXPECT_TRUE(music->IsPaused());
    if (GetParam()) {
        EXPECT_EQ(Mix_Paused(-1), 1);  // the music's channel alone
        music->UnPause();
        EXPECT_EQ(Mix_Paused(-1), 0);
    }
}

// `mute` and `volume` set as fields (no setter) reach what already plays by the next frame.
TEST_P(AudioSourceTest, MuteAndVolumeFieldsApplyToWhatPlays) {
    // The mixer's channel volumes exist with a device only; -1 stands for "nothing to read".
    const auto playingVolume = [this] {
        for (int ch = 0; GetParam() && ch < 32; ++ch) {
            if (Mix_Playing(ch)) return Mix_Volume(ch, -1);
        }
        return -1;
    };
    const auto expect = [this](int volume) { return GetParam() ? volume : -1; };
    music->SetClip(longClip);
    music->loop = true;
    music->Play();
    Seconds(0.05f);
    EXPECT_EQ(playingVolume(), expect(MIX_MAX_VOLUME));
    music->mute = true;
    Seconds(0.05f);
    EXPECT_EQ(playingVolume(), expect(0));
    music->mute = false;
    music->volume = 0.5f;
    Seconds(0.05f);
    EXPECT_EQ(playingVolume(), expect(MIX_MAX_VOLUME / 2));
    music->volume = std::nanf("");
    Audio::SetMasterVolume(std::nanf(""));
    Seconds(0.05f);
    EXPECT_EQ(playingVolume(), expect(0));
    EXPECT_EQ(Audio::MasterVolume(), 1.0f);
    EXPECT_TRUE(music->IsPlaying());
}

TEST_P(AudioSourceTest, InactiveSourcesPlayNothingAndDeactivationStops) {
    sfx->SetClip(longClip);
    sfx->Play();
    sfx->PlayOneShot(beep);
    sfx->Owner()->SetActive(false);
    EXPECT_FALSE(sfx->IsPlaying());
    EXPECT_EQ(sfx->OneShotsPlaying(), 0);
    sfx->Play();
    sfx->PlayOneShot(beep);
    EXPECT_FALSE(sfx->IsPlaying());
    // Calls on an inactive source are not logged either, nor kept for later.
    EXPECT_EQ(Audio::TakePlayLog().size(), 2u);  // the two before deactivation

    // playOnAwake starts the clip when the object comes back.
    sfx->playOnAwake = true;
    sfx->Owner()->SetActive(true);
    EXPECT_TRUE(sfx->IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Output, AudioSourceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "DummyDevice" : "NoDevice"; });

TEST(PlayLog, ASessionThatNeverTakesItKeepsTheNewestSoundsOnly) {
    Audio::TakePlayLog();
    for (int i = 0; i < 100000; ++i) Audio::RecordPlay("Unit", "hit" + std::to_string(i), true);
    const auto log = Audio::TakePlayLog();
    EXPECT_GE(log.size(), 2048u);
    EXPECT_LE(log.size(), 4096u);
    EXPECT_EQ(log.back().clip, "hit99999");
}

TEST(ShippedSounds, EveryEffectAndTheMusicLoad) {
    engine::log::SetQuiet(true);
    // Makes each clip load afresh instead of coming from an earlier test's cache.
    AudioClip::ClearCache();
    for (const char* name : {"tap", "pick", "tick", "dead", "equip", "hit", "gold", "victory", "upgrade", "music"}) {
        const AudioClip* c = AudioClip::Load(std::string("sounds/") + name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_GT(c->Length(), 0.03f) << name;
        // Effects must stay under 2 s, while the music may last up to a minute.
        EXPECT_LT(c->Length(), std::string(name) == "music" ? 60.0f : 2.0f) << name;
    }
    AudioClip::ClearCache();
    engine::log::SetQuiet(false);
}

}  // namespace
