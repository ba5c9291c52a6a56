// The window's life reaches behaviours as the application calls: focus lost and gained, and a
// pause while the window is minimised or hidden, said once per change.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "engine/audio/audio.h"
#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/platform/input.h"
#include "engine/render/display.h"

namespace {

struct AppCalls : engine::Behaviour {
    std::vector<std::string>* log = nullptr;
    void OnApplicationFocus(bool focused) override { log->push_back(focused ? "focus" : "blur"); }
    void OnApplicationPause(bool paused) override { log->push_back(paused ? "pause" : "resume"); }
};

void Push(Uint8 windowEvent) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = windowEvent;
    SDL_PushEvent(&e);
}

// A 64 x 64 window on SDL's offscreen driver, without vsync; a hidden one never waits while
// paused. Null (with `error`) where no GL context can be had.
std::unique_ptr<engine::Display> OpenSmallDisplay(engine::Engine& engine, bool hidden,
                                                  std::string& error) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    engine::Display::Options o;
    o.width = 64;
    o.height = 64;
    o.hidden = hidden;
    o.vsync = false;
    return engine::Display::Open(engine, o, error);
}

TEST(DisplayEvents, WindowFocusAndMinimisingBecomeApplicationCalls) {
    engine::Engine engine;
    std::string error;
    auto display = OpenSmallDisplay(engine, /*hidden=*/true, error);
    if (!display) GTEST_SKIP() << "no GL context here: " << error;
    std::vector<std::string> log;
    engine::SceneObject::Create("App")->AddComponent<AppCalls>()->log = &log;
    engine.Frame(1.0 / 60);  // started: the calls go to started behaviours
    display->BeginFrame();
    log.clear();

    Push(SDL_WINDOWEVENT_FOCUS_LOST);
    Push(SDL_WINDOWEVENT_MINIMIZED);
    Push(SDL_WINDOWEVENT_HIDDEN);  // still paused: not said again
    Push(SDL_WINDOWEVENT_RESTORED);
    Push(SDL_WINDOWEVENT_FOCUS_GAINED);
    display->BeginFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
}

// A press held when the window goes away is let go (its release never reaches a hidden window,
// and the game must not steer by a bare mouse afterwards), and the sound holds with the game.
TEST(DisplayEvents, GoingAwayLetsGoOfWhatIsHeldAndHoldsTheSound) {
    engine::Engine engine;
    std::string error;
    // Hidden, so it never waits: the pause is seen without a restore.
    auto display = OpenSmallDisplay(engine, /*hidden=*/true, error);
    if (!display) GTEST_SKIP() << "no GL context here: " << error;
    engine::Input::Install();
    engine::Input::QueueMouseButton(0, true, {10, 10});
    engine.Frame(1.0 / 60);
    ASSERT_TRUE(engine::Input::GetMouseButton(0));
    Push(SDL_WINDOWEVENT_MINIMIZED);
    display->BeginFrame();
    EXPECT_TRUE(engine::Audio::PausedAll());
    engine.Frame(1.0 / 60);
    EXPECT_FALSE(engine::Input::GetMouseButton(0));
    EXPECT_TRUE(engine::Input::GetMouseButtonUp(0));
    Push(SDL_WINDOWEVENT_RESTORED);
    display->BeginFrame();
    EXPECT_FALSE(engine::Audio::PausedAll());
    engine::Input::Reset();
}

// A minimised game is held like a backgrounded phone game: the loop does not come back for a
// frame until the window is restored, and the time away is not the next frame's length.
TEST(DisplayEvents, AMinimisedWindowHoldsTheLoopUntilItIsRestored) {
    engine::Engine engine;
    std::string error;
    auto display = OpenSmallDisplay(engine, /*hidden=*/false, error);
    if (!display) GTEST_SKIP() << "no GL context here: " << error;
    display->BeginFrame();
    Push(SDL_WINDOWEVENT_MINIMIZED);
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    std::thread restore([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Push(SDL_WINDOWEVENT_RESTORED);  // SDL's event queue takes pushes from any thread
    });
    EXPECT_TRUE(display->BeginFrame());
    const double held = std::chrono::duration<double>(Clock::now() - t0).count();
    restore.join();
    EXPECT_GE(held, 0.25) << "the loop ran on while minimised";
    EXPECT_LT(display->FrameDelta(), 0.2f) << "the time away became game time";
}

}  // namespace
