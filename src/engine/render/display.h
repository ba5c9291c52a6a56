// engine/render — what a windowed run draws with: the window, the renderer, and the engine hook
// that builds each frame's draw lists. The application's loop is
//   while (display.BeginFrame()) { engine.Frame(display.FrameDelta()); display.EndFrame(); }
// Headless runs never make one, so nothing of SDL's video or GL is touched there.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/render/image.h"
#include "engine/render/render_frame.h"

union SDL_Event;

namespace engine {

class Engine;
class Renderer;
class Window;

class Display {
public:
    struct Options {
        int width = 540;
        int height = 960;
        bool hidden = false;
        bool vsync = true;
        bool onScreen = false;  // as Window::Options::onScreen
    };
    // Opens the window, makes the renderer and hooks frame building into the engine's draw
    // phase. nullptr with `error` set when no window or no working renderer can be had.
    static std::unique_ptr<Display> Open(Engine& engine, const Options& options, std::string& error);
    ~Display();

    // Pumps window events; false once the window was closed. While the application is paused
    // (minimised, sent to the background) it waits for it to come back, as a phone holds a
    // backgrounded game: no frames run and the paused time is not game time.
    bool BeginFrame();
    // Real seconds since the previous frame began (1/60 for the first).
    float FrameDelta() const { return delta_; }
    // Draws the frame built during the engine's draw phase, then presents it. Without vsync the
    // loop is held to 60 frames per second.
    void EndFrame();
    // Saves the last drawn frame (drawn again from its lists, since a presented buffer is gone).
    bool SaveScreenshot(const std::string& path, std::string& error);

    const RenderFrame& LastFrame() const { return frame_; }
    int LastDrawCalls() const;
    Window& GetWindow() { return *window_; }

private:
    Display() = default;
    Engine* engine_ = nullptr;
    int hook_ = 0;
    bool paused_ = false;  // the application calls last said "paused"
    bool hiddenWindow_ = false;  // opened hidden (tests, off-screen work): never waits
    void OnWindowEvent(const SDL_Event& e);
    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    RenderFrame frame_;
    bool drewOnce_ = false;
    float delta_ = 1.0f / 60.0f;
    std::chrono::steady_clock::time_point last_{};
    std::chrono::steady_clock::time_point frameStart_{};
};

}  // namespace engine
