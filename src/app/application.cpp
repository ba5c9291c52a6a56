#include "app/application.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/options.h"
#include "engine/assets/assets.h"
#include "engine/assets/engine_components.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/timer_manager.h"
#include "engine/core/trace.h"
#include "engine/physics/physics.h"
#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/input_internal.h"
#include "engine/prefs/prefs.h"
#include "engine/render/display.h"
#include "engine/render/window.h"
#include "engine/services/game_analytics.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/ui.h"
#include "game/register_game.h"

namespace crowdkeep {
namespace {

constexpr double kHeadlessFrame = 1.0 / 60.0;
// A headless run without --frames stops after a minute of game time rather than spinning forever.
constexpr int kDefaultHeadlessFrames = 3600;

}  // namespace

namespace {

// Ctrl+C or a SIGTERM in a headless run, or a SIGHUP in any run, ends it like its last frame
// would (the saves closed, the trace's quit line written). A window hears the first two through
// its own event queue.
std::atomic<bool> g_stopRequested{false};
extern "C" void RequestStop(int) { g_stopRequested = true; }

// Whether `path` can be written, found before the run rather than after its last frame, and
// without emptying a file that is there.
bool CanWrite(const std::string& path, std::string& error) {
    const std::filesystem::path p(path);
    std::error_code ec;
    const auto status = std::filesystem::status(p, ec);
    // A pipe or a device is opened once, for real: a probe would end a pipe's reader (it sees
    // the end of the file) or wait for one.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status)) {
        return true;
    }
    const bool existed = std::filesystem::exists(status);
    {
        errno = 0;
        std::ofstream probe(path, std::ios::app | std::ios::binary);
        if (!probe) {
            error = "cannot write there";
            if (errno != 0) error += std::string(" (") + std::strerror(errno) + ")";
            return false;
        }
    }
    if (!existed) std::filesystem::remove(p);
    return true;
}

bool CanWriteScreenshot(const std::string& path, std::string& error) {
    const std::filesystem::path p(path);
    if (p.extension() != ".png" && p.extension() != ".PNG") {
        error = "the screenshot is a PNG image: name the file .png";
        return false;
    }
    return CanWrite(path, error);
}

// Where writing to `path` lands: links followed even when what they point at does not exist yet.
std::filesystem::path Destination(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Absolute and without a trailing separator: "X/", "./X" and the full path name one place.
    fs::path p = fs::absolute(path, ec).lexically_normal();
    if (p.filename().empty() && p.has_parent_path()) p = p.parent_path();
    for (int i = 0; i < 16 && fs::is_symlink(fs::symlink_status(p, ec)); ++i) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return fs::weakly_canonical(p, ec);
}

// Whether two paths name the same file, whether or not it exists yet.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
        return std::filesystem::equivalent(a, b, ec);
    }
    return Destination(a) == Destination(b);
}

// Whether `path` is `folder` or lies somewhere under it, links followed.
bool Inside(const std::string& path, const std::string& folder) {
    const std::filesystem::path p = Destination(path);
    const std::filesystem::path f = Destination(folder);
    return std::mismatch(f.begin(), f.end(), p.begin(), p.end()).first == f.end();
}

// The files a run writes over must not be files it reads or keeps: a trace written over the
// saves or over its own input script would destroy them before the first frame.
bool OutputsClash(const AppOptions& opt, const std::string& profile, std::string& error) {
    struct Kept {
        std::string path, what;
    };
    std::vector<Kept> kept;
    if (!opt.inputFile.empty()) kept.push_back({opt.inputFile, "the --input script"});
    kept.push_back({profile, "the --profile folder"});
    for (const char* f : {"prefs.db", "prefs.db-journal", "prefs.db-wal", "analytics.jsonl"}) {
        kept.push_back({(std::filesystem::path(profile) / f).string(), "a file of the profile"});
    }
    // Damaged saves set aside ("prefs.db.damaged-<time>") are the only copy of what they held.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(profile, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().filename().string().rfind("prefs.db", 0) == 0) {
            kept.push_back({it->path().string(), "a file of the profile"});
        }
    }
    const std::pair<const std::string*, const char*> outputs[] = {
        {&opt.traceFile, "--trace"}, {&opt.screenshotFile, "--screenshot"}};
    for (const auto& [out, flag] : outputs) {
        if (out->empty() || *out == "-") continue;  // "-" is standard output, not a file
        // Nor may it land among the game's own data, where a trace would replace a level.
        for (const std::string& root : engine::Assets::Roots()) {
            if (Inside(*out, root)) {
                error = std::string(flag) + " " + *out + ": that is inside the game's assets (" +
                        root + "); writing there would change the game's data";
                return true;
            }
        }
        for (const Kept& k : kept) {
            if (SameFile(*out, k.path)) {
                error = std::string(flag) + " " + *out + ": that is " + k.what +
                        "; writing there would destroy it";
                return true;
            }
        }
    }
    if (!opt.traceFile.empty() && !opt.screenshotFile.empty() &&
        SameFile(opt.traceFile, opt.screenshotFile)) {
        error = "--trace and --screenshot name the same file";
        return true;
    }
    return false;
}

}  // namespace

int RunApplication(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    bool help = false;
    auto parsed = ParseOptions(args, error, help);
    if (!parsed) {
        std::fprintf(help ? stdout : stderr, "%s\n", error.c_str());
        if (!help) std::fprintf(stderr, "Run with --help for the list of flags.\n");
        return help ? 0 : 2;
    }
    const AppOptions& opt = *parsed;
    g_stopRequested = false;
    // A trace read through a pipe that closes early (`--trace - | head`) is a failed write,
    // reported and ending the run with a failure status, not a signal that kills the game
    // before its saves are closed.
    std::signal(SIGPIPE, SIG_IGN);

    engine::log::SetDevEnabled(engine::log::kDevBuild);
    engine::Screen::SetSize(opt.width, opt.height);
    // Unseeded runs differ from one another (random replay levels among them).
    // A drawn seed keeps to 53 bits: the trace names it, and every JSON reader (jq, JavaScript)
    // reads such a number exactly, so it can be handed back to --seed as it stands.
    constexpr uint64_t kDrawnSeedMask = (uint64_t{1} << 53) - 1;
    const uint64_t seed = opt.hasSeed ? opt.seed
                                      : ((uint64_t{std::random_device{}()} << 32) ^
                                         static_cast<uint64_t>(engine::Clock::UnixMillis())) &
                                            kDrawnSeedMask;
    engine::Random::Seed(seed);
    if (opt.headless && !opt.screenshotFile.empty()) {
        std::fprintf(stderr, "--screenshot needs a window: headless runs draw nothing\n");
        return 2;
    }
    if (opt.frames == 0 && !opt.screenshotFile.empty()) {
        std::fprintf(stderr, "--screenshot needs a frame to save: --frames 0 draws none\n");
        return 2;
    }
    if (!opt.screenshotFile.empty() && !CanWriteScreenshot(opt.screenshotFile, error)) {
        std::fprintf(stderr, "--screenshot %s: %s\n", opt.screenshotFile.c_str(), error.c_str());
        return 2;
    }
    const std::string profile =
        opt.profileDir.empty() ? engine::DefaultProfileDir() : opt.profileDir;
    if (OutputsClash(opt, profile, error)) {
        std::fprintf(stderr, "%s; not starting\n", error.c_str());
        return 2;
    }
    // What can refuse the run is checked before anything is written; the trace is opened last,
    // as opening it empties the file.
    if (!opt.inputFile.empty() && !engine::Input::LoadScript(opt.inputFile)) return 2;
    if (!opt.traceFile.empty() && opt.traceFile != "-" && !CanWrite(opt.traceFile, error)) {
        engine::Trace::Open(opt.traceFile);  // fails as the probe did, and says why
        engine::Trace::Close();
        return 2;
    }
    if ((!engine::Prefs::Open(profile, opt.profileDir.empty()) || !engine::Prefs::Writable()) &&
        !opt.profileDir.empty()) {
        // An explicit profile that cannot be used would play without saving: refuse instead.
        std::fprintf(stderr, "--profile %s: the folder cannot be used for saves; not starting\n",
                     profile.c_str());
        engine::Prefs::Close();
        return 2;
    }
    if (!opt.traceFile.empty() && !engine::Trace::Open(opt.traceFile)) {
        engine::Prefs::Close();
        return 2;
    }
    {
        // The desktop analytics client keeps its events beside the saves; its "remote"
        // configuration is a local file of the product.
        auto remote = engine::Assets::Resolve("remote_config");
        engine::InstallGameAnalytics(std::make_unique<engine::DesktopGameAnalytics>(
            profile + "/analytics.jsonl", remote.value_or("")));
    }
    int frames = 0;
    int status = 0;
    bool faulted = false;
    {
        engine::Engine engine;
        // Both count in the tween phase, timers first; both go before the engine does.
        engine::TimerManager timers;
        engine::TweenSystem tweens;
        // Headless runs need contacts and queries too; it steps in the engine's physics phase.
        engine::Physics physics;
        engine::RegisterEngineComponents();
        game::RegisterGameComponents();
        game::ApplyEngineSettings();
        // Input runs first in every frame, then the interface's event system.
        engine::Input::Install();
        engine::Ui::Install();
        if (opt.headless) {
            // Before the sound system starts: it takes these signals only while nobody has.
            std::signal(SIGINT, RequestStop);
            std::signal(SIGTERM, RequestStop);
        }
        // The terminal closing (a bot's ssh session ending) ends the run as a quit does; the
        // window's event queue does not hear this one. A run started to outlive its terminal
        // (nohup) keeps ignoring it.
        struct sigaction hup {};
        if (sigaction(SIGHUP, nullptr, &hup) == 0 && hup.sa_handler != SIG_IGN) {
            std::signal(SIGHUP, RequestStop);
        }
        // Headless runs are silent: the dummy driver keeps them stable without a sound card.
        engine::Audio::Open(opt.headless);
        engine::Screen::SetDrawn(!opt.headless);

        // Every way out of the run below still shuts the engine down and closes the saves.
        const auto play = [&]() -> int {
            // The seed drawn for an unseeded run is what it takes to replay it.
            engine::Trace::Write("start", {{"seed", seed}});
            engine::SceneManager::AddActivatedListener([](engine::Scene& s) {
                engine::Trace::Write("scene", {{"name", s.Name()}});
            });
            if (!engine::SceneManager::LoadBuildList() ||
                engine::SceneManager::BuildList().empty()) {
                engine::log::Error(
                    "no scenes to run: assets/scenes/build.json is missing or empty");
                return 1;
            }
            if (!(opt.scene.empty() ? engine::SceneManager::LoadScene(0)
                                    : engine::SceneManager::LoadScene(opt.scene))) {
                // A scene the command line names that is not there is a flag error.
                return opt.scene.empty() ? 1 : 2;
            }
            // --level stores the level before the play scene reads it (the scene switch
            // happens in the first frame), as the debug panel does; a refused run, or one
            // that cannot open its window, stores nothing.
            const auto storeLevel = [&opt] {
                if (opt.level <= 0) return;
                engine::Prefs::SetInt("Level", opt.level);
                engine::Prefs::Save();
            };

            const int limit =
                opt.frames >= 0 ? opt.frames : (opt.headless ? kDefaultHeadlessFrames : -1);
            if (opt.headless) {
                storeLevel();
                while ((limit < 0 || frames < limit) && !g_stopRequested && !engine.Failed()) {
                    engine.Frame(kHeadlessFrame);
                    ++frames;
                }
            } else {
                std::string error;
                engine::Display::Options dopt;
                dopt.width = opt.width;
                dopt.height = opt.height;
                dopt.onScreen = true;  // a game nobody can see would run until it is killed
                auto display = engine::Display::Open(engine, dopt, error);
                if (!display) {
                    engine::log::Error("no window: {} (run with --headless to play without one)",
                                       error);
                    return 1;
                }
                storeLevel();
                display->GetWindow().AddEventListener(engine::input_internal::HandleSdlEvent);
                while ((limit < 0 || frames < limit) && !engine.Failed() && !g_stopRequested &&
                       display->BeginFrame()) {
                    engine.Frame(frames == 0 ? kHeadlessFrame : display->FrameDelta());
                    display->EndFrame();
                    ++frames;
                }
                engine::log::Dev("last frame: {} draw calls", display->LastDrawCalls());
                if (!opt.screenshotFile.empty()) {
                    if (display->SaveScreenshot(opt.screenshotFile, error)) {
                        engine::log::Dev("screenshot saved to {}", opt.screenshotFile);
                    } else {
                        engine::log::Error("--screenshot {}: {}", opt.screenshotFile, error);
                        return 1;
                    }
                }
            }
            if (engine.Failed()) {
                engine::log::Error("the game cannot go on (see above); quitting");
                return 1;
            }
            return 0;
        };
        // A fault nothing below caught (a mistyped field read somewhere) ends the run as a
        // failure, through the same way out as any other: the engine is shut down and the trace
        // closed, instead of an abort.
        try {
            status = play();
        } catch (const std::exception& e) {
            engine::log::Error("the game stopped on an unexpected error: {}; quitting (what it "
                               "saved before is kept)",
                               e.what());
            status = 1;
            faulted = true;
        }
        if (!faulted) engine.SendApplicationQuit();
        engine.Shutdown();
    }
    engine::Audio::Close();
    if (faulted) {
        // Stopped mid-frame: what the frame changed and had not saved yet may be half made, and
        // is not written. What the game saved before stays, as after a crash.
        engine::Prefs::CloseDiscardingUnsaved();
    } else if (!engine::Prefs::Close()) {
        // Said once more at the end, as what the player loses: the run itself went on.
        engine::log::Error("the saves could not be written to {}: this run's progress is lost",
                           profile);
        if (status == 0) status = 1;
    }
    engine::Trace::Write("quit", {{"frames", frames}});
    // A bot must not take a cut-short trace for a whole run.
    if (!engine::Trace::Close() && status == 0) status = 1;
    return status;
}

}  // namespace crowdkeep
