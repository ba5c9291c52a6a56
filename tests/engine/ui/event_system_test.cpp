// Which element the pointer is over and who gets the click.
#include "engine/ui/canvas_group.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/rect_mask.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using engine::EventSystem;

// Two overlapping buttons: B is drawn after A, so it is on top where they overlap (x 0..100).
class ClickTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas()->Owner();
        a = MakeButton("A", canvas, {-100, 0}, {400, 200}, &log);
        b = MakeButton("B", canvas, {200, 0}, {400, 200}, &log);
        Frames();
    }
    engine::SceneObject* canvas = nullptr;
    engine::Button* a = nullptr;
    engine::Button* b = nullptr;
    std::string log;
};

TEST_F(ClickTest, TopMostWidgetTakesTheClickAndSiblingOrderDecidesWhichIsOnTop) {
    Tap({50, 0});  // the overlap
    Tap({-250, 0});  // A alone
    Tap({350, 0});   // B alone
    EXPECT_EQ(log, "B;A;B;");

    log.clear();
    b->GetTransform()->SetAsFirstSibling();  // now A is drawn last, on top
    Tap({50, 0});
    EXPECT_EQ(log, "A;");
}

TEST_F(ClickTest, NonInteractableButtonIgnoresTheClickAndStillBlocksWhatIsBelow) {
    b->SetInteractable(false);
    Tap({50, 0});
    Tap({350, 0});
    EXPECT_EQ(log, "");  // neither B nor A underneath
    EXPECT_FALSE(b->Click());
    EXPECT_TRUE(EventSystem::IsPointerOverUI(ScreenOf({50, 0})));

    b->SetInteractable(true);
    Tap({50, 0});
    EXPECT_EQ(log, "B;");
}

TEST_F(ClickTest, GroupsAndDisabledGraphicsChangeWhatThePointerHits) {
    // A group that does not block lets the pointer through to A.
    b->Owner()->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
    Tap({50, 0});
    EXPECT_EQ(log, "A;");
    EXPECT_FALSE(EventSystem::IsPointerOverUI(ScreenOf({350, 0})));

    // A non-interactable group greys out its buttons but still blocks.
    log.clear();
    auto* g = b->Owner()->GetComponent<engine::CanvasGroup>();
    g->blocksRaycasts = true;
    g->interactable = false;
    Tap({50, 0});
    EXPECT_EQ(log, "");
    EXPECT_FALSE(b->IsInteractable());

    // Hidden image, deactivated object: not there for the pointer.
    b->Owner()->GetComponent<engine::UiImage>()->SetEnabled(false);
    Tap({50, 0});
    EXPECT_EQ(log, "A;");
    a->Owner()->SetActive(false);
    Frames();
    EXPECT_FALSE(EventSystem::IsPointerOverUI(ScreenOf({-250, 0})));
}

TEST_F(ClickTest, ClickNeedsTheReleaseOverTheSameWidget) {
    Tap({-250, 0}, {350, 0});  // pressed on A, released on B
    Tap({-250, 0}, {-250, 500});  // released off every widget
    EXPECT_EQ(log, "");
    Tap({-250, 0}, {-200, 50});  // moved, still on A
    EXPECT_EQ(log, "A;");

    // A cancelled touch clicks nothing.
    log.clear();
    engine::Input::QueueTouch(engine::TouchEventType::Down, 0, TopLeft(ScreenOf({-250, 0})));
    Frames();
    engine::Input::QueueTouch(engine::TouchEventType::Cancel, 0, TopLeft(ScreenOf({-250, 0})));
    Frames();
    EXPECT_EQ(log, "");
}

// The pointer is finger 0: a second finger resting on the screen, first in the touch list once
// finger 0 lifted, does not stand in for it when finger 0 taps again.
TEST_F(ClickTest, ASecondFingerRestingDoesNotTakeThePlaceOfTheFirst) {
    using engine::TouchEventType;
    engine::Input::QueueTouch(TouchEventType::Down, 0, TopLeft(ScreenOf({-250, 500})));
    Frames();
    engine::Input::QueueTouch(TouchEventType::Down, 1, TopLeft(ScreenOf({250, 500})));
    Frames();
    engine::Input::QueueTouch(TouchEventType::Up, 0, TopLeft(ScreenOf({-250, 500})));
    Frames(2);
    Tap({-250, 0});
    EXPECT_EQ(log, "A;");
    engine::Input::QueueTouch(TouchEventType::Up, 1, TopLeft(ScreenOf({250, 500})));
    Frames(2);
    EXPECT_EQ(log, "A;");
}

TEST_F(ClickTest, MouseClicksWhenThereAreNoTouches) {
    engine::Input::QueueMouseButton(0, true, TopLeft(ScreenOf({-250, 0})));
    Frames();
    EXPECT_TRUE(a->IsPressed());
    engine::Input::QueueMouseButton(0, false, TopLeft(ScreenOf({-250, 0})));
    Frames();
    EXPECT_FALSE(a->IsPressed());
    EXPECT_EQ(log, "A;");
}

TEST_F(ClickTest, HigherSortingOrderCanvasIsOnTop) {
    auto* popup = MakeCanvas("Popup", 5)->Owner();
    std::string top;
    MakeButton("P", popup, {-250, 0}, {100, 100}, &top);
    auto* under = MakeCanvas("Under", -1)->Owner();
    MakeButton("U", under, {350, 0}, {100, 100}, &top);
    Frames();
    Tap({-250, 0});
    Tap({350, 0});  // B of the default canvas is above "Under"
    EXPECT_EQ(top, "P;");
    EXPECT_EQ(log, "B;");
}

// A behaviour receiving pointer calls on a plain image, like a link opener on a text.
class Recorder : public engine::Behaviour, public engine::PointerHandler {
public:
    std::string calls;
    int PointerEvents() const override {
        return engine::kPointerDown | engine::kPointerUp | engine::kPointerClick | engine::kPointerDrag;
    }
    void OnPointerDown(const engine::PointerEvent&) override { calls += "down;"; }
    void OnDrag(const engine::PointerEvent&) override { calls += "drag;"; }
    void OnPointerUp(const engine::PointerEvent&) override { calls += "up;"; }
    void OnPointerClick(const engine::PointerEvent& e) override {
        calls += "click;";
        clickAt = e.position;
    }
    glm::vec2 clickAt{0.0f};
};

TEST_F(ClickTest, HandlersAreFoundFromTheHitGraphicUpwards) {
    // A panel with a handler; its child image is what the pointer hits.
    auto* panel = MakeElement("Panel", canvas, {0, 600}, {500, 200});
    auto* rec = panel->AddComponent<Recorder>();
    auto* icon = MakeElement("Icon", panel, {0, 0}, {100, 100});
    icon->AddComponent<engine::UiImage>();
    Frames();
    engine::Input::QueueTouch(engine::TouchEventType::Down, 0, TopLeft(ScreenOf({0, 600})));
    Frames();
    engine::Input::QueueTouch(engine::TouchEventType::Move, 0, TopLeft(ScreenOf({20, 600})));
    Frames();
    Frames();  // held still: no drag call
    engine::Input::QueueTouch(engine::TouchEventType::Up, 0, TopLeft(ScreenOf({20, 600})));
    Frames();
    EXPECT_EQ(rec->calls, "down;drag;up;click;");
    EXPECT_EQ(rec->clickAt, ScreenOf({20, 600}));

    // A disabled handler is passed over: nothing takes the click (the panel has no parent
    // handler) and the pointer is still over the interface.
    rec->calls.clear();
    rec->SetEnabled(false);
    Tap({0, 600});
    EXPECT_EQ(rec->calls, "");
    EXPECT_EQ(log, "");
}

TEST_F(ClickTest, TransparentImagesCountAsInterfaceAndTextsDoNotByDefault) {
    auto* veil = MakeElement("Veil", canvas, {0, -600}, {300, 100});
    veil->AddComponent<engine::UiImage>()->color = {0, 0, 0, 0};
    auto* label = MakeElement("Label", canvas, {0, 700}, {300, 100});
    label->AddComponent<engine::Text>()->text = "Level 1";
    Frames();
    EXPECT_TRUE(EventSystem::IsPointerOverUI(ScreenOf({0, -600})));
    EXPECT_FALSE(EventSystem::IsPointerOverUI(ScreenOf({0, 700})));
    EXPECT_FALSE(EventSystem::IsPointerOverUI(ScreenOf({0, -900})));
}

TEST_F(ClickTest, MaskedPartsAreNotHit) {
    auto* window = MakeElement("Window", canvas, {0, 600}, {200, 100});
    window->AddComponent<engine::RectMask>();
    std::string inner;
    MakeButton("Long", window, {0, 0}, {600, 80}, &inner);
    Frames();
    Tap({250, 600});  // on the button, outside the mask
    Tap({50, 600});
    EXPECT_EQ(inner, "Long;");

    // A mask with no area shows nothing and lets nothing be hit, even at its own point; so is
    // a button with no area.
    auto* closed = MakeElement("Closed", canvas, {0, -600}, {0, 0});
    closed->AddComponent<engine::RectMask>();
    MakeButton("Under", closed, {0, 0}, {300, 300}, &inner);
    MakeButton("Dot", canvas, {300, -600}, {0, 0}, &inner);
    Frames();
    Tap({0, -600});
    Tap({300, -600});
    EXPECT_EQ(inner, "Long;");

    // A bar flush with the top of the screen takes a tap on the screen's top pixel row.
    MakeButton("TopBar", canvas, {0, 940}, {1080, 40}, &inner);
    Frames();
    engine::Input::QueueTouch(engine::TouchEventType::Down, 0, {270, 0});
    Frames();
    engine::Input::QueueTouch(engine::TouchEventType::Up, 0, {270, 0});
    Frames();
    EXPECT_EQ(inner, "Long;TopBar;");
}

TEST_F(ClickTest, RotatedElementsAreHitInTheirOwnFrame) {
    auto* bar = MakeElement("Bar", canvas, {0, 600}, {400, 40});
    bar->AddComponent<engine::UiImage>();
    bar->GetTransform()->SetLocalEulerAngles({0, 0, 90});  // now tall and thin
    Frames();
    EXPECT_TRUE(EventSystem::IsPointerOverUI(ScreenOf({0, 750})));
    EXPECT_FALSE(EventSystem::IsPointerOverUI(ScreenOf({150, 600})));
}

// The touch reader of the game falls back to the mouse, and lets a drag go on when the button
// is released over an interface element: the engine must say "over the interface" for the
// release position in the release frame, and the next press must read as a new press.
TEST_F(ClickTest, MouseReleaseOverAWidgetIsSeenAsOverTheInterfaceInThatFrame) {
    struct Reader {
        bool moving = false;
        std::string calls;
        void Frame() {
            const glm::vec2 p = engine::Input::MousePosition();
            if (engine::Input::GetMouseButton(0) && !EventSystem::IsPointerOverUI()) {
                if (!moving) {
                    moving = true;
                    calls += "start;";
                }
                calls += "move;";
            } else if (engine::Input::GetMouseButtonUp(0) && !EventSystem::IsPointerOverUI(p)) {
                moving = false;
                calls += "end;";
            }
        }
    } reader;
    auto step = [&] {
        Frames();
        reader.Frame();
    };
    const glm::vec2 empty = TopLeft(ScreenOf({0, -800})), onA = TopLeft(ScreenOf({-250, 0}));
    engine::Input::QueueMouseButton(0, true, empty);
    step();
    engine::Input::QueueMouseMove(onA);
    step();  // held over a widget: the reader does not move the crowd
    engine::Input::QueueMouseButton(0, false, onA);
    step();
    EXPECT_TRUE(reader.moving);  // released over the widget: the drag goes on
    engine::Input::QueueMouseButton(0, true, empty);
    step();
    engine::Input::QueueMouseButton(0, false, empty);
    step();
    EXPECT_EQ(reader.calls, "start;move;move;end;");
    EXPECT_FALSE(reader.moving);
    EXPECT_EQ(log, "");  // pressed on empty space, released on A: no click
}

}  // namespace
}  // namespace uitest
