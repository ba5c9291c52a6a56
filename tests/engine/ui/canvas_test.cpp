// Canvas scaling, rectangle layout and what the overlay draw list receives.
#include "engine/assets/template.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_mask.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using engine::DrawCmd2D;

// Builds small scenes with the fixture's helpers, lets Frames lay them out, and checks the screen
// positions and 2D draw commands that come out. Many expectations follow from one conversion: the
// screen is 540 × 960 at canvas scale 0.5, so an offset from the canvas centre is halved and added
// to (270, 480). Screen positions count y from the bottom, while command rectangles count it from
// the top. Scene changes reach the draw list at the next Frames call, which refills the same list
// object, so a reference to it can be kept across frames.
TEST_F(UiTest, CanvasScalesFromTheReferenceResolution) {
    using Mode = engine::CanvasScreenMatch;
    // The scales come from the ratios w / 1080 and h / 1920. For 1440 × 1920 these are 1.3333 and
    // 1, and a match of 0.5 gives their geometric mean, sqrt(1.3333) = 1.1547, not the average
    // 1.1667. Expand takes the smaller ratio and Shrink the larger: 960 × 540 has 0.8889 and
    // 0.28125.
    struct Case {
        int w, h;
        float match, scale;
        Mode mode = Mode::MatchWidthOrHeight;
    } cases[] = {
        {540, 960, 0.0f, 0.5f},
        {1080, 1920, 0.0f, 1.0f},
        {1080, 2400, 0.0f, 1.0f},   // a tall phone keeps the width, gains height
        {1080, 2400, 1.0f, 1.25f},
        {1440, 1920, 0.5f, 1.1547005f},
        {1080, 2400, 0.0f, 1.0f, Mode::Expand},   // a tall phone: as matching the width
        {960, 540, 0.0f, 0.28125f, Mode::Expand},  // landscape: the height decides, all fits
        {960, 540, 0.0f, 0.8888889f, Mode::Shrink},
    };
    // One canvas serves all cases and no frame runs between them, so ScaleFactor and Size must
    // answer from the current screen size and fields, not from the last layout.
    auto* c = MakeCanvas();
    for (const auto& k : cases) {
        engine::Screen::SetSize(k.w, k.h);
        c->matchWidthOrHeight = k.match;
        c->screenMatchMode = k.mode;
        EXPECT_NEAR(c->ScaleFactor(), k.scale, 1e-5f) << k.w << "x" << k.h;
        // The canvas size is in canvas units, so multiplying by the scale must give back the
        // pixels: 540 pixels at 0.5 are 1080 units.
        EXPECT_NEAR(c->Size().x * k.scale, static_cast<float>(k.w), 1e-2f);
    }
}

// Both anchors of the first element sit on the top-right corner, so its offset is measured from
// (540, 960): (-60, -40) halves to (-30, -20) and gives (510, 940). On the taller screen the scale
// stays 0.5 and only the corner's height changes, so y becomes 1200 - 20 = 1180.
TEST_F(UiTest, AnchoredElementsFollowTheirCornerWhenTheScreenChanges) {
    auto* canvas = MakeCanvas()->Owner();
    auto* money = MakeElement("Money", canvas, {-60, -40}, {120, 80});
    auto* r = engine::RectTransform::Of(money);
    r->anchorMin = r->anchorMax = r->pivot = {1, 1};  // top-right corner
    // The anchors set below span the full width, which makes the size's x a difference from the
    // parent's width, hence the negative value; y stays a plain height because both anchors have y
    // 0.
    auto* stretch = MakeElement("Bar", canvas, {0, 0}, {-100, 50});
    auto* s = engine::RectTransform::Of(stretch);
    s->anchorMin = {0, 0};
    s->anchorMax = {1, 0};
    s->pivot = {0.5f, 0};
    Frames();
    EXPECT_EQ(r->ScreenPosition(), glm::vec2(510, 940));
    EXPECT_EQ(r->ScreenSize(), glm::vec2(60, 40));
    EXPECT_EQ(s->Size(), glm::vec2(980, 50));  // 1080 wide minus 100

    engine::Screen::SetSize(540, 1200);  // taller: the corner moves up
    Frames();
    EXPECT_EQ(r->ScreenPosition(), glm::vec2(510, 1180));
    EXPECT_EQ(r->AnchoredPosition(), glm::vec2(-60, -40));
    EXPECT_EQ(s->ScreenPosition(), glm::vec2(270, 0));
}

// Position can be written in three ways: on the transform, as a screen point, or as an anchored
// position. A write to the transform is followed by a frame before the anchored position is read,
// and the layout must adopt the new value instead of putting the old one back.
TEST_F(UiTest, MovesThroughTheTransformBecomeTheAnchoredPosition) {
    auto* canvas = MakeCanvas()->Owner();
    auto* marker = MakeElement("Marker", canvas, {0, 0}, {20, 20});
    auto* r = engine::RectTransform::Of(marker);
    Frames();
    marker->GetTransform()->SetLocalPosition({474, 30, 0});  // as a tween or routine does
    Frames();
    EXPECT_EQ(r->AnchoredPosition(), glm::vec2(474, 30));
    EXPECT_EQ(marker->GetTransform()->LocalPosition(), glm::vec3(474, 30, 0));

    r->SetScreenPosition({100, 200});  // a joystick knob put under a finger
    EXPECT_EQ(r->ScreenPosition(), glm::vec2(100, 200));
    Frames();
    EXPECT_EQ(r->ScreenPosition(), glm::vec2(100, 200));
    // The screen point is converted back through the scale: (100 - 270) / 0.5 = -340 and (200 -
    // 480) / 0.5 = -560.
    EXPECT_EQ(r->AnchoredPosition(), glm::vec2(-340, -560));

    r->SetAnchoredPosition({10, 0});
    EXPECT_EQ(r->ScreenPosition(), glm::vec2(275, 480));  // at once, not only after a layout
}

// Commands come parent before child and sibling after sibling: Back, Toast, then the Label inside
// Toast. The inactive element adds none, which is why three are expected from four elements.
TEST_F(UiTest, DrawListFollowsSiblingOrderWithGroupAlphaAndTints) {
    auto* canvas = MakeCanvas()->Owner();
    auto* back = MakeElement("Back", canvas, {0, 0}, {200, 200});
    back->AddComponent<engine::UiImage>()->color = {1, 0, 0, 1};
    auto* toast = MakeElement("Toast", canvas, {0, 0}, {400, 100});
    toast->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    toast->AddComponent<engine::UiImage>()->color = {0, 0, 0, 0.8f};
    auto* label = MakeElement("Label", toast, {0, 0}, {400, 100});
    label->AddComponent<engine::Text>()->text = "Saved";
    auto* hidden = MakeElement("Hidden", canvas, {0, 0}, {10, 10});
    hidden->AddComponent<engine::UiImage>();
    hidden->SetActive(false);
    Frames();

    const auto& list = engine::OverlayDrawList();
    ASSERT_EQ(list.used, 3u);
    EXPECT_EQ(list.cmds[0].color, glm::vec4(1, 0, 0, 1));
    EXPECT_NEAR(list.cmds[1].color.w, 0.4f, 1e-6f);  // 0.8 × group 0.5
    EXPECT_EQ(list.cmds[2].kind, DrawCmd2D::Kind::Text);
    // The label has no group of its own; the 0.5 comes from the group on its parent and multiplies
    // the text's full alpha.
    EXPECT_NEAR(list.cmds[2].color.w, 0.5f, 1e-6f);

    back->GetTransform()->SetAsLastSibling();
    // Zero alpha on the group removes the toast's image and also its child label, leaving Back as
    // the single command.
    toast->GetComponent<engine::CanvasGroup>()->alpha = 0.0f;  // faded out: not drawn at all
    Frames();
    ASSERT_EQ(list.used, 1u);
    EXPECT_EQ(list.cmds[0].color, glm::vec4(1, 0, 0, 1));
}

TEST_F(UiTest, ImageCommandsCarrySpriteFillRoundingAndRotation) {
    auto* canvas = MakeCanvas()->Owner();
    auto* ring = MakeElement("Ring", canvas, {100, 200}, {160, 160});
    auto* img = ring->AddComponent<engine::UiImage>();
    img->sprite = "UI/ring.png";
    img->fillMethod = engine::FillMethod::Radial360;
    img->SetFillAmount(0.25f);
    img->cornerRadius = 80;
    ring->GetTransform()->SetLocalEulerAngles({0, 0, 30});  // counter-clockwise
    Frames();
    // This refers to an entry of the list that the next Frames call refills, so its values are
    // checked before then.
    const auto& c = engine::OverlayDrawList().cmds[0];
    EXPECT_EQ(c.sprite, "UI/ring.png");
    EXPECT_EQ(c.fill, engine::FillMethod::Radial360);
    EXPECT_FLOAT_EQ(c.fillAmount, 0.25f);
    // Lengths are scaled to pixels as positions are: 80 units become 40.
    EXPECT_FLOAT_EQ(c.cornerRadius, 40.0f);
    EXPECT_NEAR(c.rotationDeg, 30.0f, 1e-4f);  // counter-clockwise on screen too
    EXPECT_NEAR(c.rect.x + c.rect.z * 0.5f, 320.0f, 1e-3f);
    EXPECT_NEAR(c.rect.y + c.rect.w * 0.5f, 380.0f, 1e-3f);  // 480 - 100 from the top
    // The rectangle is the unturned one, with the angle carried separately. The bounds of an
    // 80-pixel square turned by 30° would be about 109 wide.
    EXPECT_NEAR(c.rect.z, 80.0f, 1e-3f);

    img->SetFillAmount(0.0f);  // an empty fill draws nothing
    Frames();
    EXPECT_EQ(engine::OverlayDrawList().used, 0u);
}

// A clip of zero width stands for no clipping. Content is a child of the masked window and gets
// the clip; Outside is the window's sibling and must not inherit it.
TEST_F(UiTest, MaskClipsItsChildren) {
    auto* canvas = MakeCanvas()->Owner();
    auto* window = MakeElement("Window", canvas, {0, 0}, {200, 100});
    window->AddComponent<engine::RectMask>();
    window->AddComponent<engine::UiImage>();
    MakeElement("Content", window, {0, 0}, {600, 80})->AddComponent<engine::UiImage>();
    MakeElement("Outside", canvas, {0, 0}, {10, 10})->AddComponent<engine::UiImage>();
    Frames();
    const auto& list = engine::OverlayDrawList();
    ASSERT_EQ(list.used, 3u);
    EXPECT_EQ(list.cmds[0].clip.z, 0.0f);                        // the mask's own image
    // The window's 200 × 100 units are 100 × 50 pixels around (270, 480), so the top-left is (220,
    // 455). The clip is the window's whole rectangle, not its overlap with Content, which would be
    // only 40 high.
    EXPECT_EQ(list.cmds[1].clip, glm::vec4(220, 455, 100, 50));  // clipped to the window
    EXPECT_EQ(list.cmds[2].clip.z, 0.0f);                        // after it, nothing clips
}

// The pad is 100 × 50 units at scale 0.01, so 1 × 0.5 in the world. At depth 10 the projector
// gives 500 / 10 = 50 pixels per world unit, hence 50 × 25 pixels centred on (270, 480), with the
// top-left at (245, 467.5).
TEST_F(UiTest, WorldSpaceCanvasIsProjectedUnderTheScreenCanvas) {
    auto* hud = MakeCanvas("Hud")->Owner();
    MakeElement("Label", hud, {0, 600}, {100, 100})->AddComponent<engine::UiImage>();
    auto* pad = engine::SceneObject::Create("PadCanvas");
    pad->GetTransform()->SetPosition({0, 0, 10});
    pad->GetTransform()->SetLocalScale(glm::vec3(0.01f));
    pad->AddComponent<engine::Canvas>()->renderMode = engine::CanvasRenderMode::WorldSpace;
    engine::RectTransform::Of(pad)->sizeDelta = {100, 50};
    auto* ring = MakeElement("Ring", pad, {0, 0}, {100, 50});
    ring->AddComponent<engine::UiImage>()->color = {0, 1, 0, 1};
    Frames();
    EXPECT_EQ(engine::OverlayDrawList().used, 1u);  // no camera: only the screen canvas

    // A pinhole camera at the origin looking down +z, 500 pixels of focal length.
    bool visible = true;
    // The projector writes x and y in pixels from the top-left and the depth in z, and returns
    // whether the point can be seen. It captures a local by reference, so it must be removed
    // before this test returns.
    engine::Ui::SetWorldProjector([&](const glm::vec3& w, glm::vec3& out) {
        out = {270.0f + 500.0f * w.x / w.z, 480.0f - 500.0f * w.y / w.z, w.z};
        return visible && w.z > 0.0f;
    });
    Frames();
    const auto& list = engine::OverlayDrawList();
    ASSERT_EQ(list.used, 2u);
    EXPECT_EQ(list.cmds[0].color, glm::vec4(0, 1, 0, 1));  // the world canvas first, under
    EXPECT_NEAR(list.cmds[0].rect.x, 245.0f, 1e-3f);
    EXPECT_NEAR(list.cmds[0].rect.y, 467.5f, 1e-3f);
    EXPECT_NEAR(list.cmds[0].rect.z, 50.0f, 1e-3f);
    EXPECT_NEAR(list.cmds[0].rect.w, 25.0f, 1e-3f);
    // The ring is drawn at this point, while the screen canvas's label is centred at (270, 780)
    // and does not reach it, so a hit here could come only from the world canvas.
    EXPECT_FALSE(engine::EventSystem::IsPointerOverUI({270, 480}));  // never under the pointer

    // The projector reads this flag through its reference, so it need not be installed again.
    visible = false;  // behind the camera
    Frames();
    EXPECT_EQ(list.used, 1u);
    engine::Ui::SetWorldProjector(nullptr);
}

TEST_F(UiTest, CanvasFieldsAndWidgetsLoadFromATemplate) {
    engine::Assets::AddRootFront(CROWDKEEP_TEST_DIR "/fixtures");
    const engine::Template* t = engine::Assets::LoadTemplate("UI/Hud");
    ASSERT_NE(t, nullptr);
    // Taking the errors also empties the list; SetUp uses the same call to drop earlier ones.
    EXPECT_EQ(engine::Assets::TakeErrors(), std::vector<std::string>{});
    auto* root = engine::Instantiate(t, nullptr);
    ASSERT_NE(root, nullptr);
    Frames();
    auto* coin = root->GetTransform()->Find("Money/Coin");
    ASSERT_NE(coin, nullptr);
    auto* img = coin->Owner()->GetComponent<engine::UiImage>();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->color, glm::vec4(1, 0.8f, 0, 1));
    EXPECT_EQ(img->sprite, "UI/coin.png");
    auto* bar = root->GetTransform()->Find("Progress/Fill")->Owner()->GetComponent<engine::UiImage>();
    EXPECT_EQ(bar->fillMethod, engine::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.6f);
    auto* level = root->GetTransform()->Find("Level")->Owner()->GetComponent<engine::Text>();
    EXPECT_EQ(level->alignment, engine::TextAlign::Right);
    auto* moneyRect = engine::RectTransform::Of(root->GetTransform()->Find("Money")->Owner());
    EXPECT_EQ(moneyRect->AnchoredPosition(), glm::vec2(-40, -40));
    EXPECT_EQ(moneyRect->anchorMin, glm::vec2(1, 1));

    // A broken field names the file and the path.
    const engine::Template* bad = engine::Assets::LoadTemplate("UI/BadHud");
    // Wrong fields do not stop a template from loading; they are reported as errors. These are
    // taken after both loading and instantiating, so either step may report them.
    ASSERT_NE(bad, nullptr);
    engine::Instantiate(bad, nullptr);
    const auto errors = engine::Assets::TakeErrors();
    ASSERT_FALSE(errors.empty());
    // Joining the messages keeps the checks independent of their order and number, and a failed
    // check prints them all.
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    EXPECT_NE(all.find("UI/BadHud"), std::string::npos) << all;
    EXPECT_NE(all.find("fillMethod"), std::string::npos) << all;
    EXPECT_NE(all.find("color"), std::string::npos) << all;
    EXPECT_NE(all.find("NoSuch.Method"), std::string::npos) << all;
}

}  // namespace
}  // namespace uitest
