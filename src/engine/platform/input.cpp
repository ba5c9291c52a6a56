/*
 * Gathers window events, due script lines and direct calls into one ordered queue, then turns that
 * queue into a per-frame picture of touches, mouse and keys. The Queue functions and
 * HandleSdlEvent() only append; Update() retires last frame's edges, adds due script lines and
 * feeds the queue to Apply() until an event has to wait. The getters read the result and change
 * nothing, so what they report stays the same between two Update() calls unless Reset()
 * intervenes. Everything lives in the one InputState behind S(), including the table that gives
 * SDL fingers their small ids.
 */
#include "engine/platform/input.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <SDL.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/platform/input_internal.h"
#include "engine/platform/input_script.h"

namespace engine {
namespace {

// Sizes the three button arrays, so valid indices are 0 to 2; MouseButtonIndex() must stay within
// that range.
constexpr int kMouseButtons = 3;
// Script times are compared with a sum of float frame times; the slack keeps a line written for
// an exact frame boundary (t = 6.5 at 60 frames per second) in that frame.
constexpr double kScriptTimeSlack = 1e-6;

// One record serves every kind of event; `kind` decides which fields Apply() reads, and the others
// keep their defaults.
struct QueuedEvent {
    enum class Kind { Touch, MouseButton, MouseMove, Key } kind = Kind::Touch;
    TouchEventType type = TouchEventType::Down;
    int finger = 0;
    int button = 0;
    bool down = false;
    // False for an up or cancel without coordinates: the touch then ends where it last was and
    // `position` is ignored.
    bool hasPosition = true;
    glm::vec2 position{0.0f};  // bottom-left origin
    int key = 0;
};

// Ties SDL's pair of touch device and finger ids to the small id that game code sees. An entry
// lives from the finger's press until its lift arrives or ReleaseAll() cancels it.
struct SdlFinger {
    int64_t touchId = 0;
    int64_t fingerId = 0;
    int id = 0;
};

struct InputState {
    std::vector<Touch> touches;
    std::vector<bool> edge;  // parallel to touches: began, ended or cancelled in this frame
    // `held` lasts across frames, while `pressed` and `released` mark edges and are cleared at the
    // start of each Update().
    bool held[kMouseButtons] = {};
    bool pressed[kMouseButtons] = {};
    bool released[kMouseButtons] = {};
    glm::vec2 mouse{0.0f};
    // Holds SDL key codes. A key is in keysHeld at most once; keysDown lasts one frame.
    std::vector<int> keysHeld, keysDown;
    std::vector<QueuedEvent> queue;
    std::vector<ScriptEvent> script;
    // Index of the next script event to queue; it never passes script.size(), which keeps the
    // subtraction in ScriptEventsLeft() from wrapping.
    size_t scriptNext = 0;
    std::vector<SdlFinger> sdlFingers;
};

InputState& S() {
    static InputState s;
    return s;
}

// A touch that ended in this frame is still found; it goes away at the next Update().
int FindTouchIndex(int finger) {
    auto& t = S().touches;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].fingerId == finger) return static_cast<int>(i);
    }
    return -1;
}

// True when the button already changed in this frame. Apply() uses it to hold back a second
// change, which would otherwise be merged with the first.
bool MouseEdge(int b) { return S().pressed[b] || S().released[b]; }

// The pointer moves even when the button is already held, but no second press edge is made. Touch
// 0 and a real mouse share button 0, so whichever lets go first releases it.
void PressMouse(int b, glm::vec2 p) {
    auto& s = S();
    s.mouse = p;
    if (s.held[b]) return;
    s.held[b] = true;
    s.pressed[b] = true;
}

void ReleaseMouse(int b, glm::vec2 p) {
    auto& s = S();
    s.mouse = p;
    if (!s.held[b]) return;
    s.held[b] = false;
    s.released[b] = true;
}

// Applies one event; false when it has to wait for the next frame.
bool Apply(const QueuedEvent& e) {
    // An event that is refused is tried again next frame, so each `return false` must come before
    // any change of state. Events that no longer make sense, such as a move for an unknown finger,
    // return true and are thereby dropped instead of blocking the queue.
    auto& s = S();
    switch (e.kind) {
        case QueuedEvent::Kind::Touch: {
            const int i = FindTouchIndex(e.finger);
            const bool drivesMouse = e.finger == 0;
            switch (e.type) {
                case TouchEventType::Down:
                    if (i < 0) {
                        // Touch 0 also presses button 0, so it cannot begin in a frame where that
                        // button already has an edge; checking before the push keeps touch and
                        // button in step.
                        if (drivesMouse && MouseEdge(0)) return false;
                        s.touches.push_back({e.finger, e.position, glm::vec2(0.0f), TouchPhase::Began});
                        s.edge.push_back(true);
                        if (drivesMouse) PressMouse(0, e.position);
                        return true;
                    }
                    if (s.edge[i]) return false;
                    [[fallthrough]];  // down on a finger that is down: it moved there
                case TouchEventType::Move: {
                    if (i < 0) return true;
                    Touch& t = s.touches[i];
                    // The finger has already ended in this frame. By the next one the touch is
                    // erased, and the waiting move is then dropped by the check above.
                    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) return false;
                    // Adds up, since several moves can arrive in one frame: from x 100 to 104 and
                    // then to 110 gives a delta of 10.
                    t.deltaPosition += e.position - t.position;
                    t.position = e.position;
                    // A touch that moves in its first frame keeps Began, so handlers still see the
                    // start; its position and delta already include the move.
                    if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
                    if (drivesMouse) s.mouse = e.position;
                    return true;
                }
                case TouchEventType::Up:
                case TouchEventType::Cancel: {
                    if (i < 0) return true;
                    // Waits if the finger began in this frame, or if button 0 already changed and
                    // the release would share its frame with another edge.
                    if (s.edge[i] || (drivesMouse && MouseEdge(0))) return false;
                    Touch& t = s.touches[i];
                    if (e.hasPosition) {
                        t.deltaPosition += e.position - t.position;
                        t.position = e.position;
                    }
                    t.phase = e.type == TouchEventType::Up ? TouchPhase::Ended : TouchPhase::Cancelled;
                    s.edge[i] = true;
                    // Uses the touch's own position, which is right for an event without
                    // coordinates too.
                    if (drivesMouse) ReleaseMouse(0, t.position);
                    return true;
                }
            }
            return true;
        }
        case QueuedEvent::Kind::MouseButton:
            if (e.button < 0 || e.button >= kMouseButtons) return true;
            // Only a real change of state has to wait. A press of a held button, or a release of a
            // free one, makes no edge and just moves the pointer.
            if (MouseEdge(e.button) && s.held[e.button] != e.down) return false;
            if (e.down) {
                PressMouse(e.button, e.position);
            } else {
                ReleaseMouse(e.button, e.position);
            }
            return true;
        case QueuedEvent::Kind::MouseMove:
            s.mouse = e.position;
            return true;
        // Keys never wait. Pressed and released within one frame, a key shows in keysDown but not
        // in keysHeld, so GetKeyDown() is true while GetKey() is false.
        case QueuedEvent::Kind::Key: {
            auto& held = s.keysHeld;
            auto it = std::find(held.begin(), held.end(), e.key);
            if (e.down) {
                if (it == held.end()) {
                    held.push_back(e.key);
                    s.keysDown.push_back(e.key);
                }
            } else if (it != held.end()) {
                held.erase(it);
            }
            return true;
        }
    }
    return true;
}

// Takes a position that is already flipped, which lets script lines and ReleaseAll() pass
// hasPosition = false; QueueTouch() always passes true.
void QueueTouchBottomLeft(TouchEventType type, int finger, bool hasPosition, glm::vec2 p) {
    QueuedEvent e;
    e.kind = QueuedEvent::Kind::Touch;
    e.type = type;
    e.finger = finger;
    e.hasPosition = hasPosition;
    e.position = p;
    S().queue.push_back(e);
}

int KeyFromName(std::string_view name) {
    // SDL wants a null-terminated string, which a string_view does not promise. A name SDL does
    // not know gives 0 (SDLK_UNKNOWN).
    const std::string n(name);
    return static_cast<int>(SDL_GetKeyFromName(n.c_str()));
}

bool Contains(const std::vector<int>& v, int k) {
    // Window events may queue key code 0 for keys SDL cannot name; without the test for 0, any
    // misspelt name would match such a key.
    return k != 0 && std::find(v.begin(), v.end(), k) != v.end();
}

}  // namespace

int Input::TouchCount() { return static_cast<int>(S().touches.size()); }

// The reference points into the touch list, so don't keep it past the next Update(), which may
// erase or add touches. The same goes for the pointer from FindTouch().
const Touch& Input::GetTouch(int index) {
    static const Touch none{};
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) {
        log::Error("Input::GetTouch({}): there are {} touches", index, t.size());
        return none;
    }
    return t[static_cast<size_t>(index)];
}

const Touch* Input::FindTouch(int fingerId) {
    const int i = FindTouchIndex(fingerId);
    return i < 0 ? nullptr : &S().touches[static_cast<size_t>(i)];
}

// The range check has to come first, since the index goes straight into a fixed array.
bool Input::GetMouseButton(int b) { return b >= 0 && b < kMouseButtons && S().held[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kMouseButtons && S().pressed[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kMouseButtons && S().released[b]; }
glm::vec2 Input::MousePosition() { return S().mouse; }

bool Input::GetKey(std::string_view name) { return Contains(S().keysHeld, KeyFromName(name)); }
bool Input::GetKeyDown(std::string_view name) { return Contains(S().keysDown, KeyFromName(name)); }

void Input::QueueTouch(TouchEventType type, int fingerId, glm::vec2 topLeftPixels) {
    QueueTouchBottomLeft(type, fingerId, true, FromTopLeft(topLeftPixels));
}

// The button number is not checked here; Apply() drops one that is out of range.
void Input::QueueMouseButton(int button, bool down, glm::vec2 topLeftPixels) {
    QueuedEvent e;
    e.kind = QueuedEvent::Kind::MouseButton;
    e.button = button;
    e.down = down;
    e.position = FromTopLeft(topLeftPixels);
    S().queue.push_back(e);
}

void Input::QueueMouseMove(glm::vec2 topLeftPixels) {
    QueuedEvent e;
    e.kind = QueuedEvent::Kind::MouseMove;
    e.position = FromTopLeft(topLeftPixels);
    S().queue.push_back(e);
}

void Input::QueueKey(std::string_view name, bool down) {
    const int key = KeyFromName(name);
    if (key == 0) return;
    QueuedEvent e;
    e.kind = QueuedEvent::Kind::Key;
    e.key = key;
    e.down = down;
    S().queue.push_back(e);
}

bool Input::LoadScript(const std::string& file) {
    std::vector<std::string> errors;
    auto events = InputScript::Load(file, errors);
    // Load() can fail with or without messages of its own; this covers the silent case, and the
    // check after the loop covers the other.
    if (!events && errors.empty()) {
        log::Error("input script {}: cannot be read", file);
        return false;
    }
    // A file that is not a script at all would name every one of its lines: the first few say
    // what is wrong.
    constexpr size_t kShownErrors = 20;
    for (size_t i = 0; i < errors.size() && i < kShownErrors; ++i) {
        log::Error("input script {}", errors[i]);
    }
    if (errors.size() > kShownErrors) {
        log::Error("input script {}: {} more faulty lines skipped", file,
                   errors.size() - kShownErrors);
    }
    if (!events) return false;
    // Faults and not one touch: the file named is not a script (a binary, a wrong file), and
    // replaying it would quietly play with no input. An empty script is a run without touches.
    if (events->empty() && !errors.empty()) {
        log::Error("input script {}: none of its lines is a touch event; not a script", file);
        return false;
    }
    if (events->empty()) log::Warn("input script {} is empty: the run has no touches", file);
    // Reached only on success, so a failed load leaves the previous script playing. Times count
    // from start-up, not from the load: a script loaded at 10 s has all its lines before 10 s due
    // at the next Update().
    auto& s = S();
    s.script = std::move(*events);
    s.scriptNext = 0;
    log::Dev("input script {}: {} events", file, s.script.size());
    return true;
}

size_t Input::ScriptEventsLeft() { return S().script.size() - S().scriptNext; }

void Input::Install() {
    Engine::Get().AddHook(Phase::Input, [] { Input::Update(); });
}

void Input::Update() {
    auto& s = S();
    // Last frame's ends are gone; what stays down is stationary until an event says otherwise.
    for (size_t i = s.touches.size(); i-- > 0;) {
        // Walks backwards so that erasing does not shift the entries still to visit, and erases
        // from both vectors to keep them parallel.
        const TouchPhase p = s.touches[i].phase;
        if (p == TouchPhase::Ended || p == TouchPhase::Cancelled) {
            s.touches.erase(s.touches.begin() + static_cast<std::ptrdiff_t>(i));
            s.edge.erase(s.edge.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (size_t i = 0; i < s.touches.size(); ++i) {
        s.touches[i].phase = TouchPhase::Stationary;
        s.touches[i].deltaPosition = glm::vec2(0.0f);
        s.edge[i] = false;
    }
    for (int b = 0; b < kMouseButtons; ++b) s.pressed[b] = s.released[b] = false;
    s.keysDown.clear();

    const double now = Time::RealSinceStart() + kScriptTimeSlack;
    // Due lines go behind whatever is already queued. With the slack, a clock at 6.4999998
    // compares as 6.5000008, so a line at t = 6.5 plays in this frame.
    while (s.scriptNext < s.script.size() && s.script[s.scriptNext].t <= now) {
        const ScriptEvent& e = s.script[s.scriptNext++];
        // Flipped only when due, so the screen height of this frame counts, not the one at load
        // time.
        QueueTouchBottomLeft(e.type, 0, e.hasPosition, FromTopLeft(e.position));
    }

    // Stops at the first refusal to keep the order. A tap queued whole as down and up begins in
    // this frame, ends in the next and is gone in the third.
    size_t applied = 0;
    while (applied < s.queue.size() && Apply(s.queue[applied])) ++applied;
    s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(applied));
}

void Input::ReleaseAll() {
    // Only queues, behind events already waiting. A press still in the queue is not in the state
    // yet, so it is not let go here.
    auto& s = S();
    std::vector<int> cancelled;
    for (const Touch& t : s.touches) {
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) {
            QueueTouchBottomLeft(TouchEventType::Cancel, t.fingerId, false, glm::vec2(0.0f));
            cancelled.push_back(t.fingerId);
        }
    }
    // If touch 0 holds button 0, its cancel is queued earlier and releases the button; the release
    // added here then finds it free and makes no second edge.
    for (int b = 0; b < kMouseButtons; ++b) {
        if (!s.held[b]) continue;
        QueuedEvent e;
        e.kind = QueuedEvent::Kind::MouseButton;
        e.button = b;
        e.down = false;
        e.position = s.mouse;
        s.queue.push_back(e);
    }
    for (int key : s.keysHeld) {
        QueuedEvent e;
        e.kind = QueuedEvent::Kind::Key;
        e.key = key;
        e.down = false;
        s.queue.push_back(e);
    }
    // The cancelled fingers are done with: a platform that never sends their lift must not keep
    // id 0 taken, or the next finger would not drive the mouse. A finger whose press is still
    // queued is not cancelled, and keeps its mapping for its lift.
    std::erase_if(s.sdlFingers, [&](const SdlFinger& f) {
        return std::find(cancelled.begin(), cancelled.end(), f.id) != cancelled.end();
    });
}

// Drops the finger table as well, so fingers still on the screen are ignored until they are
// pressed again.
void Input::Reset() { S() = InputState{}; }

// The flip is its own inverse, hence the same formula in ToTopLeft(): at a height of 960, y 700
// becomes 260 and 260 becomes 700.
glm::vec2 Input::FromTopLeft(glm::vec2 p) { return {p.x, static_cast<float>(Screen::Height()) - p.y}; }
glm::vec2 Input::ToTopLeft(glm::vec2 p) { return {p.x, static_cast<float>(Screen::Height()) - p.y}; }

// ---- the window side ----------------------------------------------------------------------

namespace input_internal {
namespace {

// Window coordinates to drawable pixels (they differ on high-density screens).
glm::vec2 WindowToPixels(uint32_t windowId, int x, int y) {
    // The scale stays 1 when the window is unknown or has no size, which also avoids dividing by
    // zero. A window 540 wide with 1080 pixels gives 2, so x 100 becomes 200.
    float sx = 1.0f, sy = 1.0f;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = static_cast<float>(Screen::Width()) / static_cast<float>(ww);
            sy = static_cast<float>(Screen::Height()) / static_cast<float>(wh);
        }
    }
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

// SDL numbers the middle button before the right one, so subtracting 1 would swap them. Other
// buttons give -1 and are dropped by the caller.
int MouseButtonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

int FingerFor(int64_t touchId, int64_t fingerId, bool create) {
    auto& fingers = S().sdlFingers;
    for (const auto& f : fingers) {
        if (f.touchId == touchId && f.fingerId == fingerId) return f.id;
    }
    if (!create) return -1;
    // Finds the lowest free id: with 0, 1 and 2 in use and finger 1 lifted, the next finger gets
    // 1.
    int id = 0;
    while (std::any_of(fingers.begin(), fingers.end(), [&](const SdlFinger& f) { return f.id == id; })) {
        ++id;
    }
    fingers.push_back({touchId, fingerId, id});
    return id;
}

void ForgetFinger(int64_t touchId, int64_t fingerId) {
    auto& fingers = S().sdlFingers;
    fingers.erase(std::remove_if(fingers.begin(), fingers.end(),
                                 [&](const SdlFinger& f) {
                                     return f.touchId == touchId && f.fingerId == fingerId;
                                 }),
                  fingers.end());
}

}  // namespace

void HandleSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const auto& f = e.tfinger;
            // SDL reports finger positions as fractions of the window, so they are scaled by the
            // screen size and need no WindowToPixels().
            const glm::vec2 topLeft{f.x * static_cast<float>(Screen::Width()),
                                    f.y * static_cast<float>(Screen::Height())};
            const int id = FingerFor(f.touchId, f.fingerId, e.type == SDL_FINGERDOWN);
            // Moves and the lift of a finger that ReleaseAll() cancelled end here as well.
            if (id < 0) return;  // a finger that went down before we listened
            const TouchEventType type = e.type == SDL_FINGERDOWN   ? TouchEventType::Down
                                        : e.type == SDL_FINGERUP ? TouchEventType::Up
                                                                 : TouchEventType::Move;
            // The id was looked up before the entry goes. Freeing it while the lift is still
            // queued is fine: a new finger that takes the id queues its press behind that lift.
            if (type == TouchEventType::Up) ForgetFinger(f.touchId, f.fingerId);
            Input::QueueTouch(type, id, topLeft);
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            const int b = MouseButtonIndex(e.button.button);
            if (b < 0) return;
            Input::QueueMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN,
                                    WindowToPixels(e.button.windowID, e.button.x, e.button.y));
            return;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            Input::QueueMouseMove(WindowToPixels(e.motion.windowID, e.motion.x, e.motion.y));
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // After ReleaseAll() a key may still be physically down; its repeats would otherwise
            // count as a new press.
            if (e.key.repeat) return;
            QueuedEvent q;
            q.kind = QueuedEvent::Kind::Key;
            q.key = static_cast<int>(e.key.keysym.sym);
            q.down = e.type == SDL_KEYDOWN;
            S().queue.push_back(q);
            return;
        }
        default:
            return;
    }
}

}  // namespace input_internal
}  // namespace engine
