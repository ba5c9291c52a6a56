#include "engine/render/window.h"

#include <cstdlib>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#if defined(__linux__) && !defined(__ANDROID__) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <dlfcn.h>
#define CROWDKEEP_X11_GUARD 1
#endif

#include <atomic>

#include "engine/core/log.h"
#include "engine/core/screen.h"

namespace engine {

struct Window::Sdl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    struct Listener {
        int id;
        std::function<void(const SDL_Event&)> fn;
    };
    // Called in the order they were added. Removal empties fn and leaves the entry in place, so
    // indexes do not shift while PumpEvents walks the list.
    std::vector<Listener> listeners;
    int nextId = 1;
};

namespace {

bool EnvFlag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::string(v) != "0";
}

#ifdef CROWDKEEP_X11_GUARD
// Another program destroying the window (`xdotool windowclose`, say) sends no close event: the
// next draw into it fails with BadWindow or BadDrawable, and Xlib's default handler then ends the
// process on the spot, without the saves of the run. Errors about our own window end the run the
// normal way instead; every other error goes where it went before. Xlib is reached the way SDL
// loaded it, so the game does not link it.
using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
std::atomic<unsigned long> g_xWindow{0};
std::atomic<bool> g_xWindowGone{false};
XErrorHandlerFn g_xPrevious = nullptr;
Display* g_xDisplay = nullptr;

int OnXError(Display* display, XErrorEvent* e) {
    const unsigned long ours = g_xWindow.load();
    if (ours != 0 && e->resourceid == ours &&
        (e->error_code == BadWindow || e->error_code == BadDrawable)) {
        g_xWindowGone = true;
        return 0;
    }
    return g_xPrevious ? g_xPrevious(display, e) : 0;
}

XErrorHandlerFn SetXErrorHandler(XErrorHandlerFn fn) {
    using Setter = XErrorHandlerFn (*)(XErrorHandlerFn);
    static const auto set = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, "XSetErrorHandler"));
    return set ? set(fn) : nullptr;
}

void GuardXWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_xWindowGone = false;
    g_xDisplay = info.info.x11.display;
    g_xWindow = static_cast<unsigned long>(info.info.x11.window);
    XErrorHandlerFn previous = SetXErrorHandler(OnXError);
    if (previous != OnXError) g_xPrevious = previous;
}

bool XWindowGone() { return g_xWindowGone.load(); }

// Before SDL destroys a window it has shown, it withdraws it and waits for the server's
// UnmapNotify. A window someone else destroyed never sends one, and under a window manager that
// wait never ends; an UnmapNotify of our own, put at the head of the queue, ends it. Unread, it
// is dropped with the display.
void UnblockLostXWindow() {
    if (!g_xWindowGone.load() || !g_xDisplay || g_xWindow.load() == 0) return;
    using PutBack = int (*)(Display*, XEvent*);
    static const auto putBack = reinterpret_cast<PutBack>(dlsym(RTLD_DEFAULT, "XPutBackEvent"));
    if (!putBack) return;
    XEvent e{};
    e.xunmap.type = UnmapNotify;
    e.xunmap.send_event = True;
    e.xunmap.display = g_xDisplay;
    e.xunmap.event = e.xunmap.window = g_xWindow.load();
    putBack(g_xDisplay, &e);
}

// Once the window is destroyed: the errors of destroying a lost window are read here, while
// they are still taken for ours (SDL puts its own handler back when it closes the display).
void SettleXWindow() {
    if (g_xWindow.load() == 0 || !g_xDisplay) return;
    using Sync = int (*)(Display*, Bool);
    static const auto sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
    if (sync) sync(g_xDisplay, False);
}

// After the display is closed.
void ForgetXWindow() {
    g_xDisplay = nullptr;
    if (g_xWindow.exchange(0) == 0) return;
    // SDL puts back the handler it found when it closes the display; one set after ours (by SDL
    // or anyone else) stays where it is.
    const XErrorHandlerFn current = SetXErrorHandler(g_xPrevious);
    if (current != OnXError) SetXErrorHandler(current);
    g_xPrevious = nullptr;
}
#else
void GuardXWindow(SDL_Window*) {}
bool XWindowGone() { return false; }
void UnblockLostXWindow() {}
void SettleXWindow() {}
void ForgetXWindow() {}
#endif

}  // namespace

std::unique_ptr<Window> Window::Open(const Options& o, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video could not start: ") + SDL_GetError();
        return nullptr;
    }
    if (o.onScreen && !std::getenv("SDL_VIDEODRIVER")) {
        const char* driver = SDL_GetCurrentVideoDriver();
        const std::string d = driver ? driver : "";
        if (d == "offscreen" || d == "dummy") {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            const char* x = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            const char* named = x && *x ? x : wayland && *wayland ? wayland : nullptr;
            error = named ? std::string("the display \"") + named + "\" cannot be opened"
                          : std::string("there is no display to show it on (DISPLAY is not set; "
                                        "xvfb-run gives one)");
            return nullptr;
        }
    }
    std::unique_ptr<Window> w(new Window());
    w->sdl_ = std::make_unique<Sdl>();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;

    const bool wantGles = o.preferGles || EnvFlag("CROWDKEEP_GLES");
    // Core 3.3 first unless ES is asked for; the other one is the fallback.
    const bool order[2] = {wantGles, !wantGles};
    std::string lastError;
    for (bool gles : order) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
        SDL_Window* win = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           o.width, o.height, flags);
        if (!win) {
            // Some drivers refuse multisampling: try once more without it.
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
            win = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                   o.height, flags);
        }
        if (!win) {
            lastError = SDL_GetError();
            continue;
        }
        SDL_GLContext ctx = SDL_GL_CreateContext(win);
        if (!ctx) {
            lastError = SDL_GetError();
            SDL_DestroyWindow(win);
            continue;
        }
        w->sdl_->window = win;
        w->sdl_->context = ctx;
        w->gles_ = gles;
        break;
    }
    if (!w->sdl_->window) {
        error = "no OpenGL 3.3 core or OpenGL ES 3.0 context could be made: " + lastError;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    GuardXWindow(w->sdl_->window);
    w->vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    int dw = 0, dh = 0;
    w->DrawableSize(dw, dh);
    Screen::SetSize(dw, dh);
    return w;
}

Window::~Window() {
    if (!sdl_) return;
    if (sdl_->context) SDL_GL_DeleteContext(sdl_->context);
    if (sdl_->window) {
        UnblockLostXWindow();
        SDL_DestroyWindow(sdl_->window);
    }
    SettleXWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    ForgetXWindow();
}

bool Window::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        for (size_t i = 0; i < sdl_->listeners.size(); ++i) {
            if (sdl_->listeners[i].fn) sdl_->listeners[i].fn(e);
        }
        if (e.type == SDL_QUIT) quit_ = true;
        if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                          e.window.event == SDL_WINDOWEVENT_RESIZED)) {
            int dw = 0, dh = 0;
            DrawableSize(dw, dh);
            Screen::SetSize(dw, dh);
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        if (e.type == SDL_KEYDOWN && !e.key.repeat) HandleDesktopKey(e.key.keysym.sym, e.key.keysym.mod);
    }
    if (XWindowGone() && !quit_) {
        log::Warn("window: it was closed from outside the game; quitting");
        quit_ = true;
    }
    return !quit_;
}

// Desktop conveniences: F11 (or Alt+Enter) switches to full screen and back, Escape leaves it.
// The game itself reads no keys; a phone has none of these.
void Window::HandleDesktopKey(int key, int mods) {
    const bool full = (SDL_GetWindowFlags(sdl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
    const bool altEnter = key == SDLK_RETURN && (mods & KMOD_ALT);
    // Starts as the present state, so other keys change nothing. Escape in a windowed view gives
    // want == full, both false, and returns below.
    bool want = full;
    if (key == SDLK_F11 || altEnter) want = !full;
    if (key == SDLK_ESCAPE) want = false;
    if (want == full) return;
    if (SDL_SetWindowFullscreen(sdl_->window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::Warn("window: cannot {} full screen: {}", want ? "enter" : "leave", SDL_GetError());
    }
}

bool Window::WaitEvents(int timeoutMs) {
    // With a null event pointer SDL leaves the event in the queue, so PumpEvents still finds it
    // and the listeners see it.
    SDL_WaitEventTimeout(nullptr, timeoutMs);
    return PumpEvents();
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(sdl_->window); }

void Window::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(sdl_->window, &width, &height); }

int Window::AddEventListener(std::function<void(const SDL_Event&)> listener) {
    const int id = sdl_->nextId++;
    sdl_->listeners.push_back({id, std::move(listener)});
    return id;
}

void Window::RemoveEventListener(int id) {
    for (auto& l : sdl_->listeners) {
        if (l.id == id) l.fn = nullptr;
    }
}

}  // namespace engine
