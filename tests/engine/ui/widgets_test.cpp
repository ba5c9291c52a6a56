// Sliders, switches, data-wired click handlers and joystick pieces.
#include <cmath>

#include "engine/assets/template.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle_switch.h"
#include "engine/ui/ui_action.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Exercises sliders, switches, template-wired buttons and joystick pieces through the real input
// and layout path. A test builds elements under a canvas or loads a template, queues touches or
// calls setters, and runs frames before reading back values, rectangles or the overlay draw list.
// Frames matter because queued touches are only read, and rectangles only follow a new value, once
// the engine has run. Expected numbers come from canvas units centred on the screen, which the
// joystick test shows to be two units to one pixel.
TEST_F(UiTest, SliderFollowsPressAndDrag) {
    auto* canvas = MakeCanvas()->Owner();
    auto* o = MakeElement("Slider", canvas, {0, 0}, {800, 60});
    o->AddComponent<engine::UiImage>();
    auto* area = MakeElement("Fill Area", o, {0, 0}, {800, 60});
    auto* fill = MakeElement("Fill", area, {0, 0}, {0, 0});
    auto* fr = engine::RectTransform::Of(fill);
    // The fill is created with zero size, so its width comes wholly from the anchor span the
    // slider sets: value 0.5 across the 800-unit area gives 400.
    fr->anchorMin = {0, 0};
    fr->anchorMax = {0, 1};
    auto* slider = o->AddComponent<engine::Slider>();
    slider->fillRect = fr;
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    Frames();

    // Canvas x -400..400 is the slider; press at a quarter, drag to three quarters, beyond the end.
    engine::Input::QueueTouch(engine::TouchEventType::Down, 0, TopLeft(ScreenOf({-200, 0})));
    // The press alone already moves the value: x -200 lies 200 units from the left end at -400,
    // and 200 / 800 = 0.25.
    Frames();
    EXPECT_FLOAT_EQ(slider->Value(), 0.25f);
    engine::Input::QueueTouch(engine::TouchEventType::Move, 0, TopLeft(ScreenOf({200, 300})));
    Frames();
    EXPECT_FLOAT_EQ(slider->Value(), 0.75f);  // off the bar vertically still drags
    // x 900 is past the right end at 400, so the value stops at 1 instead of following to 1.625.
    engine::Input::QueueTouch(engine::TouchEventType::Move, 0, TopLeft(ScreenOf({900, 0})));
    Frames();
    EXPECT_FLOAT_EQ(slider->Value(), 1.0f);
    engine::Input::QueueTouch(engine::TouchEventType::Up, 0, TopLeft(ScreenOf({900, 0})));
    Frames();
    // One notification per changed value: the release at the same point adds no fourth entry.
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.75f, 1.0f}));
    EXPECT_EQ(fr->Size(), glm::vec2(800, 60));  // stretched to the value

    slider->SetValueWithoutNotify(0.5f);
    Frames();
    EXPECT_EQ(fr->Size(), glm::vec2(400, 60));
    slider->wholeNumbers = true;
    slider->maxValue = 60;
    slider->SetValue(29.6f);
    // With whole numbers on, 29.6 is rounded to 30 before it is stored, and the listener receives
    // the rounded value too.
    EXPECT_FLOAT_EQ(slider->Value(), 30.0f);
    EXPECT_EQ(seen.back(), 30.0f);

    slider->SetInteractable(false);
    // The left end stands for the minimum, so a slider that still took input would drop to 0 here.
    Tap({-400, 0});
    EXPECT_FLOAT_EQ(slider->Value(), 30.0f);
}

// Gives each switch test a 200-unit wide switch with an 80-unit knob and 10 units of padding, so
// the knob rests at x = 50 when on and -50 when off. The pointers are borrowed from the scene and
// are filled in SetUp.
class SwitchTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto* canvas = MakeCanvas()->Owner();
        auto* o = MakeElement("Switch", canvas, {0, 0}, {200, 100});
        auto* bg = o->AddComponent<engine::UiImage>();
        auto* knob = MakeElement("Knob", o, {0, 0}, {80, 80});
        knob->AddComponent<engine::UiImage>();
        on = MakeElement("On", o, {0, 0}, {10, 10});
        off = MakeElement("Off", o, {0, 0}, {10, 10});
        sw = o->AddComponent<engine::ToggleSwitch>();
        sw->handle = engine::RectTransform::Of(knob);
        sw->background = bg;
        sw->onObject = on;
        sw->offObject = off;
        sw->padding = 10;
        // At 1/60 s a frame the slide takes nine frames, so three frames land inside it and ten
        // are past its end.
        sw->duration = 0.15f;
        // The listener only counts and never toggles, which lets a test tell a click from a change
        // of state.
        sw->onClick.AddListener([this] { ++clicks; });
        knobRect = engine::RectTransform::Of(knob);
    }
    engine::ToggleSwitch* sw = nullptr;
    engine::RectTransform* knobRect = nullptr;
    engine::SceneObject* on = nullptr;
    engine::SceneObject* off = nullptr;
    int clicks = 0;
};


// Whole numbers are rounded before the clamp, so the value never leaves the range; NaN is ignored
// (stored, it compared unequal to itself and notified on every call).
TEST_F(UiTest, SliderValuesStayInsideTheirRangeAndIgnoreNaN) {
    auto* s = MakeElement("S", MakeCanvas()->Owner(), {0, 0}, {400, 50})->AddComponent<engine::Slider>();
    struct Case {
        float min, max;
        bool whole;
        float in, out;
    };
    const Case cases[] = {
        {0.2f, 0.8f, true, 0.5f, 0.5f},   // no whole number in the range: just clamped
        {0.2f, 0.8f, true, 5.0f, 0.8f},
        {0.5f, 3.5f, true, 3.6f, 3.0f},   // rounds to 4, the last whole number inside is 3
        {0.5f, 3.5f, true, 0.2f, 1.0f},
        {0.5f, 3.5f, true, 2.4f, 2.0f},
        {10.0f, 0.0f, true, 12.0f, 10.0f},  // min above max: the same range
        {0.2f, 0.8f, false, 1.0f, 0.8f},
        {0.0f, 1.0f, false, INFINITY, 1.0f},
    };
    for (const Case& c : cases) {
        s->minValue = c.min;
        s->maxValue = c.max;
        s->wholeNumbers = c.whole;
        s->SetValue(c.in);
        EXPECT_EQ(s->Value(), c.out) << c.min << ".." << c.max << (c.whole ? " whole, " : ", ") << c.in;
    }
    s->minValue = 0.0f;
    s->maxValue = 1.0f;
    s->wholeNumbers = false;
    s->SetValue(0.5f);
    int notified = 0;
    s->onValueChanged.AddListener([&](float) { ++notified; });
    s->SetValue(std::nanf(""));
    s->SetValue(std::nanf(""));
    s->SetNormalizedValue(std::nanf(""));
    s->SetValueWithoutNotify(std::nanf(""));
    EXPECT_EQ(s->Value(), 0.5f);
    EXPECT_EQ(notified, 0);
    // Bounds a script made NaN or infinite put the fill at the start, never at NaN.
    for (float bad : {std::nanf(""), -INFINITY}) {
        s->minValue = bad;
        EXPECT_EQ(s->NormalizedValue(), 0.0f) << bad;
    }
}
TEST_F(SwitchTest, InitSetsTheStateAtOnceAndToggleSlides) {
    sw->Init(true);
    EXPECT_TRUE(sw->IsOn());
    EXPECT_FALSE(sw->IsAnimating());
    EXPECT_FLOAT_EQ(knobRect->AnchoredPosition().x, 50.0f);  // 100 - 40 - 10
    EXPECT_EQ(sw->background->color, sw->onColor);
    EXPECT_TRUE(on->ActiveSelf());
    EXPECT_FALSE(off->ActiveSelf());

    sw->Toggle();
    EXPECT_FALSE(sw->IsOn());
    EXPECT_TRUE(sw->IsAnimating());
    Frames(3);  // 0.05 s of 0.15 s
    EXPECT_TRUE(sw->IsAnimating());
    EXPECT_GT(knobRect->AnchoredPosition().x, -50.0f);
    EXPECT_LT(knobRect->AnchoredPosition().x, 50.0f);
    Frames(7);
    EXPECT_FALSE(sw->IsAnimating());
    EXPECT_FLOAT_EQ(knobRect->AnchoredPosition().x, -50.0f);
    EXPECT_EQ(sw->background->color, sw->offColor);
    EXPECT_FALSE(on->ActiveSelf());
    EXPECT_TRUE(off->ActiveSelf());

    // The slide runs on real time: a paused game still sees it move.
    engine::Time::SetScale(0.0f);
    sw->Toggle();
    Frames(10);
    EXPECT_FALSE(sw->IsAnimating());
    EXPECT_TRUE(sw->IsOn());
    engine::Time::SetScale(1.0f);

    // A duration made 0 or negative mid-slide lands the knob at once, inside the track.
    for (float d : {0.0f, -0.5f, std::nanf("")}) {
        sw->duration = 0.15f;
        sw->Toggle();
        Frames(1);
        sw->duration = d;
        Frames(1);
        EXPECT_FALSE(sw->IsAnimating()) << d;
        EXPECT_FLOAT_EQ(std::abs(knobRect->AnchoredPosition().x), 50.0f) << d;
    }
}

TEST_F(SwitchTest, TapRunsTheClickHandlerAndLeavesTheStateToIt) {
    sw->Init(false);
    Frames();
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(sw->IsOn());  // the owner stores the setting, then calls Toggle()
}

// A panel behaviour whose methods a template wires to buttons by name.
class Panel : public engine::Behaviour {
public:
    // Handlers append to one string, so the final comparison checks which methods ran, with what
    // argument and in what order.
    std::string calls;
    void Next() { calls += "next;"; }
    void Upgrade(int tag) { calls += "upgrade" + std::to_string(tag) + ";"; }
    // The value is logged in hundredths, cut to an integer: 0.5 becomes "level50;".
    void Level(float v) { calls += "level" + std::to_string(static_cast<int>(v * 100)) + ";"; }
};

TEST_F(UiTest, ButtonsCallMethodsNamedInData) {
    // The component and its methods are registered before the template is loaded, because the data
    // refers to them by name.
    engine::ComponentRegistry::Register<Panel>("TestPanel");
    engine::UiActions::Register("TestPanel.Next", &Panel::Next);
    engine::UiActions::Register("TestPanel.Upgrade", &Panel::Upgrade);
    engine::UiActions::Register("TestPanel.Level", &Panel::Level);
    engine::Assets::AddRootFront(CROWDKEEP_TEST_DIR "/fixtures");
    auto* root = engine::Instantiate(engine::Assets::LoadTemplate("UI/Wired"), nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(engine::Assets::TakeErrors(), std::vector<std::string>{});
    auto* panel = root->GetTransform()->Find("Panel")->Owner()->GetComponent<Panel>();
    ASSERT_NE(panel, nullptr);
    Frames();
    Tap({-300, 0});
    // The 2 in "upgrade2;" is passed nowhere in this test; it comes from the template's wiring of
    // this button.
    Tap({300, 0});
    // Setting the value from code notifies like a drag would, so the wired float handler runs
    // without any touch.
    root->GetTransform()->Find("Panel/Level")->Owner()->GetComponent<engine::Slider>()->SetValue(0.5f);
    EXPECT_EQ(panel->calls, "next;upgrade2;level50;");

    // The target gone: the call is dropped (and logged); nothing breaks.
    engine::Destroy(panel->Owner());
    // From here on panel points to a destroyed component and must not be read, so the test ends
    // with the tap and no check of calls.
    Frames();
    Tap({-300, 0});
}

TEST_F(UiTest, DemoScreenLoadsWithBothSwitchStates) {
    auto* root = engine::Instantiate(engine::Assets::LoadTemplate("UI/DemoHud"), nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(engine::Assets::TakeErrors(), std::vector<std::string>{});
    Frames();
    auto* on = root->GetTransform()->Find("Settings/SoundSwitch")->Owner()->GetComponent<engine::ToggleSwitch>();
    auto* off = root->GetTransform()->Find("Settings/VibrationSwitch")->Owner()->GetComponent<engine::ToggleSwitch>();
    ASSERT_TRUE(on && off);
    EXPECT_TRUE(on->IsOn());
    EXPECT_FALSE(off->IsOn());
    // Nothing in the test calls Init or Toggle, so the side each knob rests on follows from the
    // states stored in the template.
    EXPECT_GT(on->handle->AnchoredPosition().x, 0.0f);
    EXPECT_LT(off->handle->AnchoredPosition().x, 0.0f);
    // A lower bound, so elements added to the demo screen do not break the test.
    EXPECT_GT(engine::OverlayDrawList().used, 15u);
}

TEST_F(UiTest, JoystickPiecesGoWhereTheBehaviourPutsThem) {
    auto* canvas = MakeCanvas()->Owner();
    auto* base = MakeElement("Center", canvas, {0, 0}, {300, 300});
    base->AddComponent<engine::UiImage>()->sprite = "UI/circle.png";
    auto* knob = MakeElement("Knob", base, {0, 0}, {120, 120});
    knob->AddComponent<engine::UiImage>()->sprite = "UI/circle.png";
    auto* baseRect = engine::RectTransform::Of(base);
    auto* knobRect = engine::RectTransform::Of(knob);
    Frames();
    // Press at a point: both pieces there; drag beyond the reach: the knob stops at the rim.
    const glm::vec2 press{100, 300};
    // The knob is a child of the base, so the base is placed first and the knob after it.
    baseRect->SetScreenPosition(press);
    knobRect->SetScreenPosition(press);
    const glm::vec2 finger{400, 300};
    const float reach = baseRect->ScreenSize().x * 0.5f;  // range 0.5 base widths
    glm::vec2 o = finger - baseRect->ScreenPosition();
    // The finger is 300 pixels right of the base and the reach is 75, so the offset is cut to 75
    // and the knob lands at 100 + 75 = 175. The length test also keeps a zero offset away from
    // normalize.
    if (glm::length(o) > reach) o = glm::normalize(o) * reach;
    knobRect->SetScreenPosition(baseRect->ScreenPosition() + o);
    Frames();
    EXPECT_FLOAT_EQ(baseRect->ScreenSize().x, 150.0f);
    EXPECT_EQ(knobRect->ScreenPosition(), glm::vec2(175, 300));
    const auto& list = engine::OverlayDrawList();
    ASSERT_EQ(list.used, 2u);
    // Draw rectangles hold the top-left corner with y counted downwards, while screen positions
    // count upwards: 960 - 300 gives the centre, less half the size of 75. The base comes before
    // the knob, so the knob is painted over it.
    EXPECT_EQ(list.cmds[0].rect, glm::vec4(100 - 75, 960 - 300 - 75, 150, 150));
    EXPECT_EQ(list.cmds[1].rect, glm::vec4(175 - 30, 960 - 300 - 30, 60, 60));
    // Switching off the base takes its child knob along, and the draw list drops from two entries
    // to none.
    base->SetActive(false);  // hidden while not pressed
    Frames();
    EXPECT_EQ(list.used, 0u);
}

}  // namespace
}  // namespace uitest
