// The touch reader: touch 0's phases to the four handlers, the mouse when there is no touch,
// and presses over the interface held back while the crowd is masked.
#include "game/user_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/platform/input.h"

using engine::Input;
using engine::TouchEventType;
using game::UserInput;

namespace {

class UserInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Screen::SetSize(540, 960);
        Input::Reset();
        UserInput::SetOverUiQuery([this](glm::vec2 p) { return overUi; });
        input = std::make_unique<UserInput>(Put("start"), Put("move"), Put("still"), Put("end"));
    }
    void TearDown() override {
        UserInput::SetOverUiQuery(nullptr);
        Input::Reset();
    }
    UserInput::Handler Put(std::string name) {
        return [this, name](glm::vec2 p) { calls.push_back(name); };
    }
    // One frame: apply what was queued, then read it.
    std::string Frame(bool isMaskUI = true) {
        calls.clear();
        Input::Update();
        input->UserControl(isMaskUI);
        std::string s;
        for (const auto& c : calls) s += (s.empty() ? "" : " ") + c;
        return s;
    }

    bool overUi = false;
    std::vector<std::string> calls;
    std::unique_ptr<UserInput> input;
};

}  // namespace

TEST_F(UserInputTest, TouchPhasesGoToTheirHandlersAndACancelEndsNothing) {
    Input::QueueTouch(TouchEventType::Down, 0, {100, 500});
    EXPECT_EQ(Frame(), "start");
    EXPECT_EQ(Frame(), "still");  // a finger held still reports every frame
    Input::QueueTouch(TouchEventType::Move, 0, {130, 500});
    EXPECT_EQ(Frame(), "move");
    Input::QueueTouch(TouchEventType::Up, 0, {130, 500});
    EXPECT_EQ(Frame(), "end");
    Input::QueueTouch(TouchEventType::Down, 0, {100, 500});
    Frame();
    Input::QueueTouch(TouchEventType::Cancel, 0, {100, 500});
    EXPECT_EQ(Frame(), "");
}

TEST_F(UserInputTest, TouchesOverTheInterfaceAreHeldBackOnlyWhileMasked) {
    overUi = true;
    Input::QueueTouch(TouchEventType::Down, 0, {100, 500});
    EXPECT_EQ(Frame(true), "");
    Input::QueueTouch(TouchEventType::Move, 0, {110, 500});
    EXPECT_EQ(Frame(false), "start move");  // its press was held back: it starts here
}

TEST_F(UserInputTest, ATouchThatSlidesOffTheInterfaceStartsWhereItLeavesIt) {
    Input::QueueTouch(TouchEventType::Down, 0, {100, 500});
    EXPECT_EQ(Frame(), "start");
    // Lifted over the interface: the end is held back, so the drag is still open.
    overUi = true;
    Input::QueueTouch(TouchEventType::Move, 0, {150, 60});
    Frame();
    Input::QueueTouch(TouchEventType::Up, 0, {150, 60});
    EXPECT_EQ(Frame(), "");
    // The next finger (the same number) goes down on the interface and slides off it.
    Input::QueueTouch(TouchEventType::Down, 0, {150, 60});
    EXPECT_EQ(Frame(), "");
    overUi = false;
    Input::QueueTouch(TouchEventType::Move, 0, {160, 700});
    EXPECT_EQ(Frame(), "start move");
    Input::QueueTouch(TouchEventType::Move, 0, {170, 700});
    EXPECT_EQ(Frame(), "move");
}

TEST_F(UserInputTest, TheMouseStartsOnPressAndReportsMoveOrStillEachFrame) {
    Input::QueueMouseMove({50, 50});
    Frame();
    Input::QueueMouseButton(0, true, {200, 400});
    EXPECT_EQ(Frame(), "start move");  // the press moved the pointer from where it was
    EXPECT_EQ(Frame(), "still");
    Input::QueueMouseMove({200.5f, 400});  // under the 1-pixel threshold
    EXPECT_EQ(Frame(), "still");
    Input::QueueMouseMove({260, 400});
    EXPECT_EQ(Frame(), "move");
    Input::QueueMouseButton(0, false, {260, 400});
    EXPECT_EQ(Frame(), "end");
    EXPECT_FALSE(input->moving);
    EXPECT_EQ(Frame(), "");
}

TEST_F(UserInputTest, AMouseReleaseOverTheInterfaceDoesNotEndTheDrag) {
    Input::QueueMouseButton(0, true, {200, 400});
    Frame();
    overUi = true;
    Input::QueueMouseButton(0, false, {200, 400});
    EXPECT_EQ(Frame(), "");
    EXPECT_TRUE(input->moving);
    overUi = false;
    // The drag never ended; the new press anchors it where it is, so that the travel with the
    // button up is not taken as a move.
    Input::QueueMouseButton(0, true, {210, 400});
    EXPECT_EQ(Frame(), "start move");
    EXPECT_EQ(Frame(), "still");
    // The same when the new press lands on the interface and is dragged off it.
    overUi = true;
    Input::QueueMouseButton(0, false, {210, 400});
    Frame();
    Input::QueueMouseButton(0, true, {100, 70});
    EXPECT_EQ(Frame(), "");
    overUi = false;
    Input::QueueMouseMove({120, 300});
    EXPECT_EQ(Frame(), "start move");
}

TEST_F(UserInputTest, AFingerDownSinceBeforeTheReaderIsNotAPress) {
    // Down on the loading screen, before the play scene's reader was asked.
    Input::QueueTouch(TouchEventType::Down, 0, {200, 400});
    Input::Update();
    EXPECT_EQ(Frame(), "still");
    Input::QueueTouch(TouchEventType::Move, 0, {230, 400});
    EXPECT_EQ(Frame(), "move");  // no start: the play screen does nothing with it
    Input::QueueTouch(TouchEventType::Up, 0, {230, 400});
    Frame();
    Input::QueueTouch(TouchEventType::Down, 0, {230, 400});
    EXPECT_EQ(Frame(), "start");
}

TEST_F(UserInputTest, ASecondFingerTakesOverWhenTheFirstLifts) {
    Input::QueueTouch(TouchEventType::Down, 0, {200, 500});
    EXPECT_EQ(Frame(), "start");
    Input::QueueTouch(TouchEventType::Down, 1, {300, 500});
    Frame();
    Input::QueueTouch(TouchEventType::Up, 0, {200, 500});
    EXPECT_EQ(Frame(), "end");
    Input::QueueTouch(TouchEventType::Move, 1, {320, 500});
    EXPECT_EQ(Frame(), "start move");  // from where the second finger is
}

TEST_F(UserInputTest, AButtonHeldSinceBeforeTheReaderIsNotAPress) {
    // Pressed on the loading screen, before the play scene's reader was asked.
    Input::QueueMouseButton(0, true, {200, 400});
    Input::Update();
    EXPECT_EQ(Frame(), "");
    Input::QueueMouseMove({250, 400});
    EXPECT_EQ(Frame(), "");
    Input::QueueMouseButton(0, false, {250, 400});
    Frame();
    Input::QueueMouseButton(0, true, {250, 400});
    EXPECT_EQ(Frame(), "start still");
}

TEST_F(UserInputTest, AMousePressOverTheInterfaceCountsOnlyWhenUnmasked) {
    overUi = true;
    Input::QueueMouseButton(0, true, {200, 400});
    EXPECT_EQ(Frame(true), "");
    EXPECT_EQ(Frame(false), "start still");
}

TEST_F(UserInputTest, AbsentHandlersAreSkipped) {
    UserInput three([this](glm::vec2) { calls.push_back("start"); }, nullptr,
                    [this](glm::vec2) { calls.push_back("end"); });
    EXPECT_FALSE(three.controlStationary);
    Input::QueueTouch(TouchEventType::Down, 0, {100, 500});
    Input::Update();
    calls.clear();
    three.UserControl(true);
    Input::Update();
    three.UserControl(true);  // stationary: no handler, no call
    EXPECT_EQ(calls, std::vector<std::string>{"start"});
}
