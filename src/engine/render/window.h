// engine/render — the game window and its GL context (SDL2 underneath; no SDL or GL types here).
//
// Desktop: an OpenGL 3.3 core context; with CROWDKEEP_GLES=1 in the environment (or when core
// is unavailable) an OpenGL ES 3.0 one, the same API a phone gives, so the shaders can be checked
// against it on the desktop. Works under Xvfb and with SDL_VIDEODRIVER=offscreen (EGL). Never
// made in headless runs.
#pragma once

#include <functional>
#include <memory>
#include <string>

union SDL_Event;

namespace engine {

class Window {
public:
    struct Options {
        int width = 540;
        int height = 960;
        std::string title = "Crowdkeep";
        bool hidden = false;     // tests draw into a window nobody sees
        bool resizable = true;
        bool vsync = true;
        bool preferGles = false; // also chosen by CROWDKEEP_GLES=1
        // It must show on a screen: SDL's drivers that draw nowhere (offscreen, dummy), which SDL
        // falls back to when there is no display, are taken only if SDL_VIDEODRIVER names them.
        bool onScreen = false;
    };

    // Opens the window and makes its context current; nullptr with `error` set when it cannot.
    static std::unique_ptr<Window> Open(const Options& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles pending events: close requests, size changes (Screen::SetSize follows the drawable
    // size) and hands each event to the listeners (input readers). False once quitting.
    bool PumpEvents();
    // Sleeps until an event comes or `timeoutMs` pass, then handles the pending events.
    bool WaitEvents(int timeoutMs);
    void RequestQuit() { quit_ = true; }
    void SwapBuffers();
    void DrawableSize(int& width, int& height) const;
    bool IsGles() const { return gles_; }
    bool HasVsync() const { return vsync_; }
    // Called for every SDL event, before the window's own handling. Returns an id.
    int AddEventListener(std::function<void(const SDL_Event&)> listener);
    void RemoveEventListener(int id);

private:
    Window() = default;
    void HandleDesktopKey(int key, int mods);
    struct Sdl;
    std::unique_ptr<Sdl> sdl_;
    bool gles_ = false;
    bool vsync_ = false;
    bool quit_ = false;
};

}  // namespace engine
