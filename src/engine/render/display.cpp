#include "engine/render/display.h"

#include <thread>

#include <SDL.h>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/platform/input.h"
#include "engine/render/draw_list_2d.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"

namespace engine {

std::unique_ptr<Display> Display::Open(Engine& engine, const Options& o, std::string& error) {
    std::unique_ptr<Display> d(new Display());
    Window::Options wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.hidden = o.hidden;
    wo.vsync = o.vsync;
    wo.onScreen = o.onScreen;
    d->window_ = Window::Open(wo, error);
    if (!d->window_) return nullptr;
    d->renderer_ = std::make_unique<Renderer>(d->window_->IsGles());
    if (!d->renderer_->Ok()) {
        error = "the renderer could not start: " + d->renderer_->Error();
        return nullptr;
    }
    d->engine_ = &engine;
    d->hiddenWindow_ = o.hidden;
    Display* raw = d.get();
    d->window_->AddEventListener([raw](const SDL_Event& e) { raw->OnWindowEvent(e); });
    d->hook_ = engine.AddHook(Phase::Draw, [raw] {
        int w = 0, h = 0;
        raw->window_->DrawableSize(w, h);
        BuildRenderFrame(raw->frame_, w, h);
    });
    log::Dev("display: {}x{}, {}{}", Screen::Width(), Screen::Height(),
             d->window_->IsGles() ? "OpenGL ES 3.0" : "OpenGL 3.3 core", d->window_->HasVsync() ? ", vsync" : "");
    return d;
}

// The window's life as the application's: focus for the focus calls; hidden, minimised or sent
// to the background (a phone) for the pause calls, each said once per change.
void Display::OnWindowEvent(const SDL_Event& e) {
    if (!engine_ || !Engine::Exists() || &Engine::Get() != engine_) return;
    const auto pause = [this](bool paused) {
        if (paused == paused_) return;
        paused_ = paused;
        // Held away like a phone game in the background: what was held is let go (its release
        // never reaches a hidden window), and the sound stops until the game is back.
        if (paused) Input::ReleaseAll();
        Audio::SetPausedAll(paused);
        engine_->SendApplicationPause(paused);
    };
    switch (e.type) {
        case SDL_APP_WILLENTERBACKGROUND: pause(true); return;
        case SDL_APP_DIDENTERFOREGROUND: pause(false); return;
        case SDL_WINDOWEVENT: break;
        default: return;
    }
    switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: engine_->SendApplicationFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: engine_->SendApplicationFocus(false); break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: pause(true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: pause(false); break;
        default: break;
    }
}

Display::~Display() {
    if (engine_ && Engine::Exists() && &Engine::Get() == engine_) engine_->RemoveHook(hook_);
    renderer_.reset();  // needs the window's context
    window_.reset();
}

bool Display::BeginFrame() {
    bool open = window_->PumpEvents();
    bool waited = false;
    while (open && paused_ && !hiddenWindow_) {
        open = window_->WaitEvents(100);
        waited = true;
    }
    const auto now = std::chrono::steady_clock::now();
    // After a pause the frame takes the last frame's length, not the time spent away.
    if (last_.time_since_epoch().count() != 0 && !waited) {
        delta_ = std::chrono::duration<float>(now - last_).count();
    }
    last_ = now;
    frameStart_ = now;
    return open;
}

void Display::EndFrame() {
    int w = 0, h = 0;
    window_->DrawableSize(w, h);
    renderer_->Render(frame_, OverlayDrawList(), w, h);
    drewOnce_ = true;
    window_->SwapBuffers();
    if (!window_->HasVsync()) {
        constexpr auto kFrame = std::chrono::microseconds(16667);
        const auto spent = std::chrono::steady_clock::now() - frameStart_;
        if (spent < kFrame) std::this_thread::sleep_for(kFrame - spent);
    }
}

bool Display::SaveScreenshot(const std::string& path, std::string& error) {
    if (!drewOnce_) {
        error = "no frame was drawn";
        return false;
    }
    int w = 0, h = 0;
    window_->DrawableSize(w, h);
    renderer_->Render(frame_, OverlayDrawList(), w, h);
    Image img;
    if (!renderer_->ReadPixels(img)) {
        error = "the frame could not be read back";
        return false;
    }
    return SavePng(path, img, error);
}

int Display::LastDrawCalls() const { return renderer_->LastDrawCalls(); }

}  // namespace engine
