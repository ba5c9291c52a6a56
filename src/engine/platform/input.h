// engine/platform — touches, the mouse and keys, read once per frame.
//
// Positions are screen pixels with the origin at the BOTTOM-left corner and +y up, the same space
// as the interface canvas (engine/ui) and the engine's +y-up convention, so a finger moving up the
// screen has a positive y delta. Events come in with top-left positions (SDL, input scripts,
// QueueTouch) and are flipped once, when they are queued.
//
// Frame model: events queued since the last frame (window events forwarded by the platform code,
// due lines of an input script, QueueTouch/QueueMouse calls) are applied by Update(), which
// Install() hooks into Phase::Input, the first phase of every frame. Within a frame a finger goes
// through at most one of began/ended/cancelled; an event that would give it a second one (a tap
// that starts and ends within one frame) waits for the next frame with everything queued after
// it, so every handler sees both edges. A finger held still reads stationary every frame.
//
// The mouse follows touch 0 (the way phones report a "mouse" to code that only reads the mouse):
// touch 0 going down presses button 0 at its position, moves move the pointer, ending or
// cancelling releases it. Real mouse events drive the same state on desktops. Code that prefers
// touches reads TouchCount() first and falls back to the mouse when it is 0.
//
// Main thread only. State is process-wide; Reset() clears it (tests).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };
enum class TouchEventType { Down, Move, Up, Cancel };

struct Touch {
    int fingerId = 0;                // 0 for the first finger down, then the lowest free number
    glm::vec2 position{0.0f};        // pixels, bottom-left origin
    glm::vec2 deltaPosition{0.0f};   // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // Touches of this frame, in the order the fingers went down. A touch that ended or was
    // cancelled is reported for that one frame and gone the next.
    static int TouchCount();
    static const Touch& GetTouch(int index);  // index 0 .. TouchCount()-1
    // The touch of `fingerId`, or null.
    static const Touch* FindTouch(int fingerId);

    // Mouse buttons: 0 left (and touch 0), 1 right, 2 middle.
    static bool GetMouseButton(int button);      // held
    static bool GetMouseButtonDown(int button);  // went down in this frame
    static bool GetMouseButtonUp(int button);    // went up in this frame
    static glm::vec2 MousePosition();            // pixels, bottom-left origin

    // Keys by their SDL names ("Escape", "Space", "F1", "A"); desktop conveniences only.
    static bool GetKey(std::string_view name);
    static bool GetKeyDown(std::string_view name);

    // Feeding input without a window (tests, bots). Positions: pixels from the TOP-left corner,
    // as in input scripts. Applied at the next Update().
    static void QueueTouch(TouchEventType type, int fingerId, glm::vec2 topLeftPixels);
    static void QueueMouseButton(int button, bool down, glm::vec2 topLeftPixels);
    static void QueueMouseMove(glm::vec2 topLeftPixels);
    static void QueueKey(std::string_view name, bool down);

    // Replays the input script `file` (JSON lines, see input_script.h) as touch 0, each line in
    // the first frame whose unscaled time since start-up reaches its "t". Broken lines are
    // reported with the file and line and left out. Returns false (and logs) when the file
    // cannot be read.
    static bool LoadScript(const std::string& file);
    static size_t ScriptEventsLeft();

    // Hooks Update() into Phase::Input of the current engine. Call it before any other system
    // that reads input in that phase (the interface's event system), so it runs first.
    static void Install();
    // Applies the queued and due events: the start of a frame's input.
    static void Update();
    // Lets go of everything held, as a phone does when the game goes to the background: touches
    // are cancelled, mouse buttons and keys released, in the next Update().
    static void ReleaseAll();
    // Forgets every touch, button, key, queued event and script.
    static void Reset();

    // Screen conversions between top-left and bottom-left origins (Screen::Height()).
    static glm::vec2 FromTopLeft(glm::vec2 p);
    static glm::vec2 ToTopLeft(glm::vec2 p);
};

}  // namespace engine
