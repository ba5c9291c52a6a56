// Touch phases from window events and from input scripts; the mouse that touch 0 drives.
#include "engine/platform/input.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/platform/input_internal.h"
#include "engine/platform/input_script.h"

namespace {

using engine::Input;
using engine::TouchEventType;
using engine::TouchPhase;

// Runs a real Engine whose frames turn queued events into touches and mouse state, and records
// each frame as one letter, so a whole gesture compares as a string. Input's state is static and
// outlives each test, so it is reset on both sides of every one.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        // The expected pixel positions rest on this size: a finger at fraction (x, y) lands at
        // (540x, 960(1 - y)).
        engine::Screen::SetSize(540, 960);
        Input::Reset();
        engine_ = std::make_unique<engine::Engine>();
        Input::Install();
    }
    void TearDown() override {
        engine_.reset();
        Input::Reset();
        engine::log::SetQuiet(false);
    }
    // The fixed step matters to script replay, where an event's time picks its frame.
    void Frame() { engine_->Frame(1.0f / 60.0f); }

    // One letter per frame: B began, M moved, S stationary, E ended, C cancelled, . no touch.
    static char PhaseLetter() {
        // Reads the first touch in the list, which is not always finger 0: once finger 0 has gone,
        // a finger with id 1 sits at index 0. The letters must stay in the order of the TouchPhase
        // values, since the phase is used as an index.
        if (Input::TouchCount() == 0) return '.';
        return "BMSEC"[static_cast<int>(Input::GetTouch(0).phase)];
    }
    static char MouseLetter() {
        // The edges are tested before the held state, so a frame with a press or a lift shows as
        // such whatever GetMouseButton returns.
        if (Input::GetMouseButtonDown(0)) return 'v';
        if (Input::GetMouseButtonUp(0)) return '^';
        return Input::GetMouseButton(0) ? '_' : '.';
    }
    // SDL gives finger positions as fractions of the window, 0 to 1, with y down from the top. One
    // touchId serves every event, so fingers differ by fingerId alone.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    std::unique_ptr<engine::Engine> engine_;
};

TEST_F(InputTest, FingerEventsBecomeTouchPhases) {
    using engine::input_internal::HandleSdlEvent;
    std::string phases, mouse;
    auto frame = [&] {
        Frame();
        phases += PhaseLetter();
        mouse += MouseLetter();
    };
    frame();
    // SDL's id 77 is arbitrary; the game sees the lowest free id instead, here 0.
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f));
    frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(270, 720));  // y up from the bottom
    frame();
    HandleSdlEvent(Finger(SDL_FINGERMOTION, 77, 0.6f, 0.25f));
    HandleSdlEvent(Finger(SDL_FINGERMOTION, 77, 0.7f, 0.20f));  // two moves in a frame add up
    frame();
    // From the last frame's (0.5, 0.25) to (0.7, 0.20): 0.2 * 540 = 108 to the right and 0.05 *
    // 960 = 48 up. The last move alone would give (54, 48).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(108, 48));
    frame();
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0, 0));
    HandleSdlEvent(Finger(SDL_FINGERUP, 77, 0.7f, 0.20f));
    frame();
    frame();
    EXPECT_EQ(phases, ".BSMSE.");
    EXPECT_EQ(mouse, ".v___^.");  // touch 0 drives the mouse
    // The pointer stays where the finger lifted, although the touch is gone by now: 0.7 * 540 =
    // 378 and 0.8 * 960 = 768.
    EXPECT_EQ(Input::MousePosition(), glm::vec2(378, 768));
}

TEST_F(InputTest, TapWithinOneFrameStillShowsBothEdges) {
    using engine::input_internal::HandleSdlEvent;
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f));
    HandleSdlEvent(Finger(SDL_FINGERUP, 5, 0.1f, 0.1f));
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 6, 0.2f, 0.2f));  // the next tap, same frame
    HandleSdlEvent(Finger(SDL_FINGERUP, 6, 0.2f, 0.2f));
    std::string phases, mouse;
    // Four events queued before the first frame take four frames to play out, one phase each: the
    // lift waits a frame after its press, and the second tap waits until the first has ended. The
    // fifth frame shows that nothing is left over.
    for (int i = 0; i < 5; ++i) {
        Frame();
        phases += PhaseLetter();
        mouse += MouseLetter();
    }
    EXPECT_EQ(phases, "BEBE.");
    EXPECT_EQ(mouse, "v^v^.");
}

TEST_F(InputTest, SecondFingerGetsTheNextIdAndSynthesisedMouseEventsAreDropped) {
    using engine::input_internal::HandleSdlEvent;
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 100, 0.1f, 0.5f));
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 200, 0.9f, 0.5f));
    SDL_Event fake{};
    fake.type = SDL_MOUSEBUTTONDOWN;
    // SDL marks the mouse events it makes up from touches with this id. The right button is used
    // because finger 0 already holds the left one, which would hide an event that slipped through.
    fake.button.which = SDL_TOUCH_MOUSEID;
    fake.button.button = SDL_BUTTON_RIGHT;
    HandleSdlEvent(fake);
    Frame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_FALSE(Input::GetMouseButton(1));
    HandleSdlEvent(Finger(SDL_FINGERUP, 100, 0.1f, 0.5f));
    // The first frame reports the lifted finger as Ended and the second removes it, so only then
    // does the count drop to 1.
    Frame();
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    EXPECT_FALSE(Input::GetMouseButton(0));  // only finger 0 drives the mouse
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 300, 0.5f, 0.5f));  // the free id 0 comes back
    Frame();
    // Looked up by finger id, not by index, because finger 1 is still down and also in the list.
    ASSERT_NE(Input::FindTouch(0), nullptr);
    EXPECT_EQ(Input::FindTouch(0)->phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
}

// Going to the background cancels every touch; a finger held then, whose lift never comes,
// leaves its id free for the next finger, which drives the mouse again.
TEST_F(InputTest, FingersCancelledByReleaseAllFreeTheirIds) {
    using engine::input_internal::HandleSdlEvent;
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 100, 0.1f, 0.5f));
    Frame();
    // This touch has already been seen by a frame, so it is cancelled; the press of finger 500
    // below has not, and is kept.
    Input::ReleaseAll();
    Frame();
    EXPECT_EQ(PhaseLetter(), 'C');
    Frame();
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 400, 0.5f, 0.5f));
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    HandleSdlEvent(Finger(SDL_FINGERUP, 100, 0.1f, 0.5f));  // the old lift, late: nothing
    Frame();
    EXPECT_EQ(PhaseLetter(), 'S');
    HandleSdlEvent(Finger(SDL_FINGERUP, 400, 0.5f, 0.5f));
    Frame();
    // The second frame clears the ended touch, so the next part starts with no finger down.
    Frame();

    // A press still queued when the game goes to the background is not cancelled: its lift,
    // when it comes, still ends it.
    HandleSdlEvent(Finger(SDL_FINGERDOWN, 500, 0.5f, 0.5f));
    // If the release forgot finger 500 but left its press queued, the lift below would match
    // nothing and the touch would stay down for good.
    Input::ReleaseAll();
    Frame();
    HandleSdlEvent(Finger(SDL_FINGERUP, 500, 0.5f, 0.5f));
    Frame();
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, MouseButtonsWithoutTouches) {
    using engine::input_internal::HandleSdlEvent;
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 60;
    // The copy keeps button and position, so press and lift differ in type only.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    HandleSdlEvent(down);
    HandleSdlEvent(up);  // a click inside one frame: released in the next
    std::string mouse;
    for (int i = 0; i < 3; ++i) {
        Frame();
        mouse += MouseLetter();
    }
    EXPECT_EQ(mouse, "v^.");
    EXPECT_EQ(Input::TouchCount(), 0);
    // Mouse events come in pixels from the top, not in fractions: 960 - 60 = 900.
    EXPECT_EQ(Input::MousePosition(), glm::vec2(100, 900));

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    HandleSdlEvent(key);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown("Escape"));
    EXPECT_TRUE(Input::GetKey("Escape"));
    // No key-up was sent, so the key stays held while its down edge lasts a single frame.
    Frame();
    EXPECT_FALSE(Input::GetKeyDown("Escape"));
    EXPECT_TRUE(Input::GetKey("Escape"));
}

std::string WriteScript(const std::string& name, const std::string& text) {
    const std::string file = std::string(CROWDKEEP_BINARY_DIR) + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before a caller loads it.
    std::ofstream(file) << text;
    return file;
}

TEST_F(InputTest, ScriptReplaysAsTouchZeroOnItsFrames) {
    // Frames are 1/60 s: t = 0.05 is frame 3, 0.1 frame 6, 0.15 frame 9.
    const std::string file = WriteScript("input_replay.jsonl",
                                         "{\"t\":0.05,\"type\":\"down\",\"x\":270,\"y\":700}\n"
                                         "\n"
                                         "{\"t\":0.1,\"type\":\"move\",\"x\":300,\"y\":650}\n"
                                         "{\"t\":0.15,\"type\":\"up\"}\n"
                                         "{\"t\":0.2,\"type\":\"down\",\"x\":10,\"y\":10}\n"
                                         "{\"t\":0.2,\"type\":\"cancel\",\"x\":12,\"y\":10}\n");
    ASSERT_TRUE(Input::LoadScript(file));
    // The blank line in the script counts neither as an event nor as a fault.
    EXPECT_EQ(Input::ScriptEventsLeft(), 5u);
    std::string phases;
    glm::vec2 downAt{0.0f}, endedAt{0.0f};
    for (int i = 1; i <= 15; ++i) {
        Frame();
        phases += PhaseLetter();
        // Positions are taken on the frames of the press and the lift, while the touch is still
        // listed; by frame 10 it is gone.
        if (i == 3) downAt = Input::GetTouch(0).position;
        if (i == 9) endedAt = Input::GetTouch(0).position;
    }
    EXPECT_EQ(phases, "..BSSMSSE..BC..");  // the cancel waits a frame after its down
    // Script positions are pixels with y down from the top: 960 - 700 = 260, and 960 - 650 = 310
    // for the move.
    EXPECT_EQ(downAt, glm::vec2(270, 260));
    EXPECT_EQ(endedAt, glm::vec2(300, 310));  // up without a position: where the finger was
    EXPECT_EQ(Input::ScriptEventsLeft(), 0u);
}

TEST_F(InputTest, BrokenScriptLinesAreReportedAndLeftOut) {
    // Each message is only a part of the expected error. 1e400 is too big even for a double, so
    // the JSON parser rejects it, while 1e39 parses and fails the later check against a float's
    // range.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"{\"t\":1,\"type\":\"down\",\"x\":1", "not valid JSON (parse error at column"},
        {"{\"t\":1.2,\"type\":\"down\",\"x\":1e400,\"y\":1}", "number overflow parsing '1e400'"},
        {"{\"t\":1.2,\"type\":\"down\",\"x\":1e39,\"y\":1}", "beyond the range of a float"},
        {"[1,2]", "not a JSON object"},
        {"{\"t\":1.2,\"type\":\"tap\",\"x\":1,\"y\":1}", "unknown type \"tap\""},
        {"{\"t\":1.2,\"type\":1,\"x\":1,\"y\":1}", "\"type\" is not a string"},
        {"{\"type\":\"down\",\"x\":1,\"y\":1}", "\"t\" must be a number"},
        {"{\"t\":-1,\"type\":\"down\",\"x\":1,\"y\":1}", "\"t\" must be a number"},
        {"{\"t\":1.5,\"type\":\"down\"}", "\"down\" needs \"x\" and \"y\""},
        {"{\"t\":1.5,\"type\":\"down\",\"x\":\"a\",\"y\":1}", "must both be numbers"},
        {"{\"t\":1.5,\"type\":\"up\"}", "\"up\" without a finger down"},
        {"{\"t\":0.5,\"type\":\"down\",\"x\":1,\"y\":1}", "time 0.5 is earlier than the previous line's 1.1"},
    };
    for (const auto& c : cases) {
        // The line under test is always the third, between good ones. The lift before it leaves no
        // finger down, which makes a lone "up" a fault, and its time of 1.1 makes 0.5 too early.
        const std::string text = std::string("{\"t\":1,\"type\":\"down\",\"x\":5,\"y\":5}\n") +
                                 "{\"t\":1.1,\"type\":\"up\"}\n" + c.line + "\n" +
                                 "{\"t\":3,\"type\":\"down\",\"x\":7,\"y\":7}\n";
        std::vector<std::string> errors;
        const auto events = engine::InputScript::Parse("taps.jsonl", text, errors);
        ASSERT_EQ(errors.size(), 1u) << c.line;
        // rfind with position 0 can match only at the start, so this checks the file and line
        // prefix.
        EXPECT_EQ(errors[0].rfind("taps.jsonl:3: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        ASSERT_EQ(events.size(), 3u) << c.line;  // the good lines all stay
        EXPECT_EQ(events[2].t, 3.0);
        // Line numbers count the lines of the file, the rejected one included, not the events
        // kept.
        EXPECT_EQ(events[2].line, 4);
    }
    std::vector<std::string> errors;
    EXPECT_FALSE(engine::InputScript::Load(std::string(CROWDKEEP_BINARY_DIR) + "/no_such_script.jsonl", errors));
    EXPECT_FALSE(Input::LoadScript(std::string(CROWDKEEP_BINARY_DIR) + "/no_such_script.jsonl"));
    // A file with faults and no touch at all is not a script; an empty one is a run without touches.
    const std::string junk = std::string(CROWDKEEP_BINARY_DIR) + "/junk_script.jsonl";
    const std::string empty = std::string(CROWDKEEP_BINARY_DIR) + "/empty_script.jsonl";
    // The literal is split after \x7f because E is a hex digit and would be read as part of the
    // escape. The second line is valid JSON but has no type, so it yields no touch either.
    std::ofstream(junk) << "\x7f" "ELF\x02\x01\n{\"t\":1}\n";
    std::ofstream(empty) << "\n";
    EXPECT_FALSE(Input::LoadScript(junk));
    EXPECT_TRUE(Input::LoadScript(empty));
    EXPECT_EQ(Input::ScriptEventsLeft(), 0u);
}

}  // namespace
