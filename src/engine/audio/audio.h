// engine/audio — the sound output: the mixer device, master volume, and a log of what played.
//
// Sound plays through SDL2_mixer. Open() opens the output device; with no sound card (CI, a
// server) or SDL_AUDIODRIVER=dummy it still succeeds or falls back to a silent mode in which
// sources keep their whole state (what plays, for how long, delays, pauses), so the game and its
// tests behave the same with and without sound. Headless runs use the dummy driver.
//
// What a source plays is tracked in frame time (unscaled), not read back from the mixer: a
// seeded headless run is deterministic, and "is it playing" means the same everywhere.
//
// The play log (one entry per sound started: source object, clip, one-shot or not) lets tests
// check which sounds a piece of the game asked for; it keeps at least the newest 2048 entries
// (a session that never takes it does not grow without end). Main thread only.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct PlayRecord {
    std::string source;  // the source's object name
    std::string clip;    // the clip's name ("tap")
    bool oneShot = false;
    double time = 0.0;   // unscaled seconds since start-up
};

class Audio {
public:
    // Opens the output (device, or the dummy driver when `silentDriver`). Returns whether a
    // mixer is running; false means silent mode, logged once. Safe to call again.
    static bool Open(bool silentDriver = false);
    static void Close();
    static bool HasDevice();

    // 0…1 over every source.
    static float MasterVolume();
    static void SetMasterVolume(float v);
    // Pauses every source at once (the application going to the background) and resumes them;
    // a source paused by itself before stays paused.
    static void SetPausedAll(bool paused);
    static bool PausedAll();

    static std::vector<PlayRecord> TakePlayLog();
    static void RecordPlay(const std::string& source, const std::string& clip, bool oneShot);
};

}  // namespace engine
