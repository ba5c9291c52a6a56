#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <SDL.h>
#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif
#include <SDL_mixer.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_internal.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {

constexpr int kChannels = 32;  // a crowd's worth of overlapping effects plus the music
constexpr int kFrequency = 44100;
constexpr int kChunkSize = 1024;  // ~23 ms of latency at 44.1 kHz
constexpr size_t kMaxPlayLog = 4096;

struct AudioState {
    bool open = false;
    bool warned = false;
    bool pausedAll = false;
    float master = 1.0f;
    std::vector<uint64_t> owners;  // token per channel; 0 free
    std::vector<float> volumes;    // volume per channel before the master volume
    std::vector<char> held;        // paused by its own source: pause-all's resume leaves it be
    uint64_t nextToken = 1;
    std::vector<PlayRecord> log;
};

AudioState& S() {
    static AudioState s;
    return s;
}

bool Owned(int ch, uint64_t token) {
    auto& s = S();
    return s.open && ch >= 0 && ch < static_cast<int>(s.owners.size()) && token != 0 && s.owners[ch] == token;
}

int MixVolume(float v) {
    return static_cast<int>(std::clamp(v * S().master, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

namespace {

#if defined(__linux__) && !defined(__ANDROID__)
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif

// ALSA prints its own lines to stderr when it finds no sound card, before SDL reports the failure
// that the warning below gives in one line. SDL loads the library at run time, so it is reached
// the same way; where there is none, nothing happens.
void QuietAlsa() {
#if defined(__linux__) && !defined(__ANDROID__)
    static const bool done = [] {
        void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto* set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
            set(&IgnoreAlsaMessage);
        return true;  // the library stays loaded: SDL uses this same copy
    }();
    (void)done;
#endif
}

// Starts SDL's audio and the mixer on the current driver; the error text when it fails.
bool StartMixer(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkSize) != 0) {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

bool Audio::Open(bool silentDriver) {
    auto& s = S();
    if (s.open) return true;
    // A hint, not an override: SDL_AUDIODRIVER in the environment still wins.
    if (silentDriver) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    std::string error;
    QuietAlsa();
    bool ok = StartMixer(error);
    if (!ok && !silentDriver) {
        // No sound card (a server, a CI machine): the dummy driver keeps the mixer running.
        log::Warn("audio: no sound output ({}); playing silently", error);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ok = StartMixer(error);
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, nullptr, SDL_HINT_OVERRIDE);
        s.warned = true;
    }
    if (!ok) {
        if (!s.warned) log::Warn("audio: the mixer cannot start ({}); sounds are tracked, not heard", error);
        s.warned = true;
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    Mix_AllocateChannels(kChannels);
    s.owners.assign(kChannels, 0);
    s.volumes.assign(kChannels, 1.0f);
    s.held.assign(kChannels, 0);
    s.open = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    log::Dev("audio: mixer open on the \"{}\" driver", driver ? driver : "?");
    return true;
}

void Audio::Close() {
    auto& s = S();
    if (!s.open) return;
    Mix_HaltChannel(-1);
    audio_internal::ReleaseAllChunks();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.open = false;
    s.owners.clear();
    s.volumes.clear();
    s.held.clear();
}

bool Audio::HasDevice() { return S().open; }

float Audio::MasterVolume() { return S().master; }

void Audio::SetMasterVolume(float v) {
    auto& s = S();
    if (std::isnan(v)) return;  // a computed volume gone wrong keeps the last good one
    s.master = std::clamp(v, 0.0f, 1.0f);
    if (!s.open) return;
    for (int ch = 0; ch < static_cast<int>(s.owners.size()); ++ch) {
        if (s.owners[ch]) Mix_Volume(ch, MixVolume(s.volumes[ch]));
    }
}

void Audio::SetPausedAll(bool paused) {
    auto& s = S();
    if (s.pausedAll == paused) return;
    s.pausedAll = paused;
    if (!s.open) return;
    if (paused) {
        Mix_Pause(-1);
        return;
    }
    for (int ch = 0; ch < static_cast<int>(s.owners.size()); ++ch) {
        if (s.owners[ch] && !s.held[ch]) Mix_Resume(ch);
    }
}

bool Audio::PausedAll() { return S().pausedAll; }

std::vector<PlayRecord> Audio::TakePlayLog() { return std::exchange(S().log, {}); }

void Audio::RecordPlay(const std::string& source, const std::string& clip, bool oneShot) {
    auto& log = S().log;
    // Nobody takes the log in a game session: it keeps the newest sounds, not all of them.
    if (log.size() >= kMaxPlayLog) log.erase(log.begin(), log.begin() + kMaxPlayLog / 2);
    log.push_back({source, clip, oneShot, Time::RealSinceStart()});
}

namespace audio_internal {

int StartChannel(const AudioClip& clip, bool loop, float volume, uint64_t& token) {
    auto& s = S();
    token = 0;
    if (!s.open) return -1;
    auto* chunk = static_cast<Mix_Chunk*>(clip.Chunk());
    if (!chunk) return -1;
    const int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= static_cast<int>(s.owners.size())) {
        log::Dev("audio: no free channel for \"{}\"", clip.Name());
        return -1;
    }
    token = s.nextToken++;
    s.owners[ch] = token;
    s.volumes[ch] = volume;
    s.held[ch] = 0;
    Mix_Volume(ch, MixVolume(volume));
    if (s.pausedAll) Mix_Pause(ch);
    return ch;
}

void HaltChannel(int ch, uint64_t token) {
    if (!Owned(ch, token)) return;
    Mix_HaltChannel(ch);
    S().owners[ch] = 0;
}

void PauseChannel(int ch, uint64_t token, bool paused) {
    if (!Owned(ch, token)) return;
    S().held[ch] = paused ? 1 : 0;
    if (paused) {
        Mix_Pause(ch);
    } else if (!S().pausedAll) {
        Mix_Resume(ch);
    }
}

void SetChannelVolume(int ch, uint64_t token, float volume) {
    if (!Owned(ch, token)) return;
    S().volumes[ch] = volume;
    Mix_Volume(ch, MixVolume(volume));
}

}  // namespace audio_internal
}  // namespace engine
