// The sound player: the sound switch, the rate-limited death sound, one player across scenes.
#include <gtest/gtest.h>

#include <memory>

#include "common/audio_manager.h"
#include "data/log_capture.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"

using namespace engine;
using namespace game;

namespace {

// Each test runs against a fresh Engine, but preferences, the audio device and the play log are
// shared by the whole process, so they are reset around every test.
class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetQuiet(true);
        Prefs::Close();
        Prefs::DeleteAll();
        engine_ = std::make_unique<Engine>();
        Audio::Open(true);
        // Taking the log also empties it, so a test does not count sounds left by an earlier one.
        Audio::TakePlayLog();
    }
    void TearDown() override {
        // The engine goes first, so that its scene objects and their audio sources are gone before
        // the audio closes.
        engine_.reset();
        Audio::Close();
        Prefs::DeleteAll();
        log::SetQuiet(false);
    }
    // Adds the music source, then a second source with no clip, and then the AudioManager. The
    // clips are set after the manager is added but before a frame runs, so a test can still change
    // them ahead of the player's start.
    static AudioManager* MakePlayer(const char* name) {
        SceneObject* o = SceneObject::Create(name);
        o->AddComponent<AudioSource>()->clip = AudioClipRef("sounds/music");
        o->AddComponent<AudioSource>();
        auto* m = o->AddComponent<AudioManager>();
        m->dead = AudioClipRef("sounds/dead");
        m->tap = AudioClipRef("sounds/tap");
        return m;
    }
    // Counts the plays of one clip since the log was last taken. The whole log is emptied, so
    // plays of other clips are lost as well. Clips are logged by their short name, "dead" rather
    // than "sounds/dead".
    int Played(const std::string& clip) {
        int n = 0;
        for (const auto& r : Audio::TakePlayLog()) n += r.clip == clip;
        return n;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Frame(1.0f / 60);
    }
    std::unique_ptr<Engine> engine_;
};

TEST_F(AudioManagerTest, FortyDeathsInOneFramePlayOnceAndALaterDeathPlaysAgain) {
    AudioManager* m = MakePlayer("Sound");
    Frames(1);
    Audio::TakePlayLog();
    for (int i = 0; i < 40; ++i) m->Dead();
    EXPECT_EQ(Played("dead"), 1);
    Frames(9);  // 0.15 s later
    m->Dead();
    EXPECT_EQ(Played("dead"), 1);
}

TEST_F(AudioManagerTest, AMissingSoundIsNamedWhenThePlayerStartsNotWhenItFirstPlays) {
    testing_support::LogCapture log;
    AudioManager* m = MakePlayer("Sound");
    // Nothing in this test plays the hit sound, so the error can come only from the check the
    // player makes as it starts.
    m->hit = AudioClipRef("sounds/no_such_sound");
    Frames(1);
    EXPECT_TRUE(log.Has(spdlog::level::err, "audio clip \"sounds/no_such_sound\" not found"));
}

TEST_F(AudioManagerTest, SoundSwitchOffSilencesEffectsAndPausesMusic) {
    AudioManager* m = MakePlayer("Sound");
    Frames(1);
    EXPECT_TRUE(m->srcBgm->IsPlaying()) << "the music starts by itself";
    // The preference is written directly and the player is not told, so Tap and PlayBgm must look
    // at the switch on each call.
    Prefs::SetInt("Audio", 0);
    m->Tap();
    EXPECT_EQ(Played("tap"), 0);
    m->PlayBgm();
    EXPECT_TRUE(m->srcBgm->IsPaused());
    Prefs::SetInt("Audio", 1);
    m->Tap();
    EXPECT_EQ(Played("tap"), 1);
}

TEST_F(AudioManagerTest, ASecondPlayerInALaterSceneRemovesItself) {
    SceneManager::RegisterBuilder("A", [](Scene&) { MakePlayer("First"); });
    SceneManager::RegisterBuilder("B", [](Scene&) { MakePlayer("Second"); });
    SceneManager::LoadScene("A");
    Frames(2);
    // Read after the frames, when the scene's builder has made its player and the instance is set.
    AudioManager* first = AudioManager::instance;
    SceneManager::LoadScene("B");
    Frames(2);
    EXPECT_EQ(AudioManager::instance, first) << "the first player survives the load and stays";
    EXPECT_NE(SceneObject::Find("First"), nullptr);
    EXPECT_EQ(SceneObject::Find("Second"), nullptr);
    EXPECT_TRUE(first->srcBgm->IsPlaying());
}

}  // namespace
