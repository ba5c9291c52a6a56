// The command line: odd values are refused with a message that names the flag and the value, and
// runs that could not do what was asked stop before the first frame.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/options.h"
#include "data/g.h"
#include "engine/assets/assets.h"

namespace {

struct BadCase {
    std::vector<std::string> args;
    const char* message;  // the error, as the player reads it
};

TEST(Options, OddValuesAreRefusedNamingWhatIsWrong) {
    const BadCase cases[] = {
        {{"--seed", "-1"}, "--seed: expected a whole number (digits only), got \"-1\""},
        {{"--seed", "18446744073709551616"}, "--seed: \"18446744073709551616\" is too large"},
        {{"--level", "abc"}, "--level: expected a whole number (digits only), got \"abc\""},
        {{"--frames", "-5"}, "--frames: expected a whole number (digits only), got \"-5\""},
        {{"--headless", "one", "two", "three"}, "unexpected arguments: one two three"},
        {{"--size", "540"}, "--size: expected WxH, for example 540x960, got \"540\""},
        {{"--size", "0x0"}, "--size: each side must be from 64 to 8192 pixels, got \"0x0\""},
        {{"--size", "64x99999999999"},
         "--size: each side must be from 64 to 8192 pixels, got \"64x99999999999\""},
        {{"--trace", ""}, "--trace: the name is empty"},
        {{"--input", ""}, "--input: the name is empty"},
        {{"--level", "3", "--level", "4"}, "--level: given more than once"},
        {{"--trace=a", "--headless", "--trace", "b"}, "--trace: given more than once"},
        {{"--headless", "--frames"}, "--frames: needs a value"},
        {{"--trace", "--headless"}, "--trace: needs a value (got the flag --headless)"},
        {{"--profile", "--seed=3"}, "--profile: needs a value (got the flag --seed)"},
        {{"--trace", "-h"}, "--trace: needs a value (got the flag -h)"},
    };
    for (const BadCase& c : cases) {
        std::string error;
        bool help = false;
        EXPECT_FALSE(crowdkeep::ParseOptions(c.args, error, help));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(help);
    }
    std::string error;
    bool help = false;
    // A plain flag said twice means the same as once.
    const auto o = crowdkeep::ParseOptions(
        {"--seed", "18446744073709551615", "--level", "7", "--headless", "--headless"}, error, help);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_TRUE(o->hasSeed);
    EXPECT_EQ(o->seed, 18446744073709551615u);
    EXPECT_EQ(o->level, 7);
}

TEST(Options, AScreenshotThatCannotBeMadeStopsTheRunBeforeItStarts) {
    const std::string dir = testing_support::ProcessTempDir();
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "1", "--headless", "--screenshot", dir + "shot.png"},  // nothing drawn
        {"--frames", "1", "--screenshot", dir + "shot.jpg"},  // only PNG is written
        {"--frames", "1", "--screenshot", dir + "no/such/folder/shot.png"},
        {"--frames", "0", "--screenshot", dir + "shot.png"},  // no frame is drawn
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"crowdkeep", "--profile", dir + "opt_p"};
        args.insert(args.end(), c.begin(), c.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        EXPECT_EQ(crowdkeep::RunApplication(static_cast<int>(argv.size()), argv.data()), 2)
            << c.back();
    }
}

int RunGame(std::vector<std::string> args) {
    args.insert(args.begin(), "crowdkeep");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return crowdkeep::RunApplication(static_cast<int>(argv.size()), argv.data());
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A trace written over the saves or over the input script would destroy them before the first
// frame; a run that refuses to start must not have changed the saves either.
TEST(Options, ARunNeverWritesOverWhatItKeepsOrReads) {
    namespace fs = std::filesystem;
    const std::string dir = testing_support::ProcessTempDir() + "opt_keep/";
    fs::remove_all(dir);
    fs::create_directories(dir + "folder");
    const std::string profile = dir + "p";
    ASSERT_EQ(RunGame({"--headless", "--frames", "1", "--profile", profile, "--level", "9"}), 0);
    const std::string saves = Contents(profile + "/prefs.db");
    ASSERT_FALSE(saves.empty());
    const std::string script = dir + "press.jsonl";
    const std::string press = R"({"t":0.5,"type":"down","x":270,"y":700})" "\n";
    std::ofstream(script) << press;

    fs::create_symlink(profile + "/prefs.db-journal", dir + "to_journal.jsonl");
    const std::string setAside = profile + "/prefs.db.damaged-20261223T231034Z";
    std::ofstream(setAside) << "the old saves";
    const std::vector<std::vector<std::string>> refused = {
        {"--trace", profile + "/prefs.db"},
        {"--trace", profile + "/../p/prefs.db"},  // the same file by another name
        {"--input", script, "--trace", script},
        {"--trace", dir + "to_journal.jsonl"},  // a link to a file of the profile not yet made
        {"--input", dir + "folder"},  // a folder is not a script
        {"--input", dir + "missing.jsonl", "--level", "3"},
        {"--input", "/dev/zero"},        // a stream that never ends is not read to the end
        {"--trace", profile},            // the profile folder itself
        {"--trace", setAside},           // damaged saves set aside: their only copy
        // Anywhere among the game's data, made or not: a trace there would replace a level.
        {"--trace", engine::Assets::Roots().front() + "/trace.jsonl"},
        {"--scene", "Nope", "--level", "3"},  // the level is stored only once the run starts
    };
    for (auto args : refused) {
        const std::string what = args[1];
        args.insert(args.end(), {"--headless", "--frames", "1", "--profile", profile});
        EXPECT_EQ(RunGame(args), 2) << what;
        EXPECT_EQ(Contents(profile + "/prefs.db"), saves) << what;
        EXPECT_EQ(Contents(script), press) << what;
        EXPECT_EQ(Contents(setAside), "the old saves") << what;
    }
    // The profile folder named another way (a trailing separator) is still the profile folder,
    // and nothing is created there.
    EXPECT_EQ(RunGame({"--headless", "--frames", "1", "--profile", dir + "r/", "--trace", dir + "r"}),
              2);
    EXPECT_FALSE(fs::exists(dir + "r"));
    // A trace that could not be written whole fails the run, though the game itself ran.
    EXPECT_EQ(RunGame({"--headless", "--frames", "5", "--profile", profile, "--trace", "/dev/full"}),
              1);
    // A window run that cannot open its window keeps the saved level.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(RunGame({"--frames", "1", "--profile", profile, "--level", "11"}), 1);
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_EQ(Contents(profile + "/prefs.db"), saves);
    // Without a display SDL falls back to drawing nowhere: a game nobody sees would run until it
    // is killed, so the window run fails instead.
    {
        const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY"};
        std::vector<std::pair<const char*, std::string>> was;
        for (const char* n : names) {
            if (const char* v = std::getenv(n)) was.emplace_back(n, v);
            unsetenv(n);
        }
        EXPECT_EQ(RunGame({"--frames", "5", "--profile", profile, "--level", "11"}), 1);
        for (const auto& [n, v] : was) setenv(n, v.c_str(), 1);
    }
    EXPECT_EQ(Contents(profile + "/prefs.db"), saves);
    // A run refused for its profile leaves the trace file it names as it was.
    const std::string kept = dir + "kept.jsonl";
    std::ofstream(kept) << "an earlier run's trace\n";
    EXPECT_EQ(RunGame({"--headless", "--frames", "1", "--profile", script, "--trace", kept}), 2);
    EXPECT_EQ(Contents(kept), "an earlier run's trace\n");
    // A refused start in a new profile leaves no save behind at all, whatever refused it.
    EXPECT_EQ(RunGame({"--headless", "--frames", "1", "--profile", dir + "q", "--level", "4",
                       "--trace", dir + "folder/"}),
              2);
    EXPECT_FALSE(fs::exists(dir + "q/prefs.db"));
    EXPECT_EQ(RunGame({"--headless", "--frames", "1", "--profile", dir + "q", "--level", "4",
                       "--input", dir + "missing.jsonl"}),
              2);
    EXPECT_FALSE(fs::exists(dir + "q/prefs.db"));
}

// A bot reads the trace through a pipe: the run opens it once and writes it whole.
TEST(Options, ATraceIntoANamedPipeIsWrittenWhole) {
    const std::string dir = testing_support::ProcessTempDir() + "opt_fifo/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string fifo = dir + "trace";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false}, hung{false}, read{false};
    std::string text;
    std::thread reader([&] {
        std::ifstream in(fifo);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        read = true;
    });
    // Should the run wait for a second reader, one comes after a while, so that the test fails
    // rather than hangs.
    std::thread watchdog([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done) return;
        hung = true;
        std::ifstream drain(fifo);
        std::string rest((std::istreambuf_iterator<char>(drain)), std::istreambuf_iterator<char>());
    });
    EXPECT_EQ(RunGame({"--headless", "--frames", "30", "--profile", dir + "p", "--trace", fifo}), 0);
    done = true;
    watchdog.join();
    // A run that never opened the trace leaves the reader waiting for a writer: one comes.
    for (int i = 0; i < 50 && !read; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!read) std::ofstream(fifo) << "";
    reader.join();
    EXPECT_FALSE(hung);
    EXPECT_NE(text.find("\"ev\":\"quit\""), std::string::npos) << text;
}

// Game data that gives no level to play ends the run as failed, soon, instead of playing an
// empty road to the end of its frames; the saves are kept.
TEST(Options, ARunWithNothingToPlayFails) {
    const std::string dir = testing_support::ProcessTempDir() + "opt_nolevels/";
    std::filesystem::remove_all(dir);
    ASSERT_EQ(RunGame({"--headless", "--frames", "1", "--profile", dir + "p", "--level", "3"}), 0);
    const std::string saves = Contents(dir + "p/prefs.db");
    const std::vector<std::string> roots = engine::Assets::Roots();
    engine::Assets::AddRootFront(CROWDKEEP_TEST_DIR "/fixtures/no_levels");
    engine::Assets::ClearCache();
    // As in a process of its own: game data that cannot be read keeps what was read before,
    // here by an earlier run in this test program.
    game::G::dc.gd = game::GameData{};
    const int rc = RunGame({"--headless", "--frames", "3600", "--profile", dir + "p", "--trace",
                            dir + "t.jsonl"});
    engine::Assets::SetRoots(roots);
    engine::Assets::ClearCache();
    EXPECT_EQ(rc, 1);
    const std::string trace = Contents(dir + "t.jsonl");
    const size_t quit = trace.find("\"ev\":\"quit\",\"frames\":");
    ASSERT_NE(quit, std::string::npos);
    EXPECT_LT(std::stoi(trace.substr(quit + 23)), 600);
    EXPECT_EQ(Contents(dir + "p/prefs.db"), saves);
}

// Ctrl+C (or a SIGTERM, or a SIGHUP) ends a long headless run as its last frame would: exit 0,
// the saves closed, the trace's quit line written.
TEST(Options, AnInterruptedHeadlessRunEndsCleanly) {
    const std::string dir = testing_support::ProcessTempDir() + "opt_signal/";
    std::filesystem::create_directories(dir);
    // Until the run has its own handler, an early interrupt must not end the test program; and
    // it is repeated until the run is over, however slowly the machine starts it.
    // SIGHUP: the terminal of the run closed.
    for (const int sig : {SIGINT, SIGHUP}) {
        std::signal(sig, [](int) {});
        std::atomic<bool> done{false};
        std::thread interrupt([&done, sig] {
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                if (!done) std::raise(sig);
            }
        });
        const std::string trace = dir + "t" + std::to_string(sig) + ".jsonl";
        const int rc = RunGame({"--headless", "--frames", "100000000", "--profile", dir + "p",
                                "--trace", trace});
        done = true;
        interrupt.join();
        EXPECT_EQ(rc, 0) << sig;
        EXPECT_NE(Contents(trace).find("\"ev\":\"quit\""), std::string::npos) << sig;
        EXPECT_TRUE(std::filesystem::exists(dir + "p/prefs.db"));
    }
}

}  // namespace
