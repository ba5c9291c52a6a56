// The interface as the renderer draws it, with a real GL context (SDL's offscreen driver): a
// button where the layout put it, a half-faded panel blended over what is behind it, a turned bar
// turned the same way on screen, and a link drawn where hit-testing finds it. Skipped when no
// GL context can be made on this machine.
#include <cstdlib>

#include "engine/render/image.h"
#include "engine/render/render_frame.h"
#include "engine/render/renderer.h"
#include "engine/render/window.h"
#include "engine/ui/canvas_group.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

struct Rgb {
    int r, g, b;
};

class PictureTest : public UiTest {
protected:
    Rgb PixelAt(int x, int yFromTop) const {
        const uint8_t* p = &img.rgba[(static_cast<size_t>(yFromTop) * img.width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static bool Near(Rgb a, Rgb b, int tol = 14) {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
    }
    engine::Image img;  // the read-back pixels
};

TEST_F(PictureTest, WidgetsAppearWhereTheLayoutPutsThem) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    engine::Window::Options wo;
    wo.width = 540;
    wo.height = 960;
    wo.hidden = true;
    wo.vsync = false;
    auto window = engine::Window::Open(wo, error);
    if (!window) GTEST_SKIP() << "no GL context here: " << error;
    int w = 0, h = 0;
    window->DrawableSize(w, h);
    ASSERT_EQ(w, 540);
    auto renderer = std::make_unique<engine::Renderer>(window->IsGles());
    ASSERT_TRUE(renderer->Ok()) << renderer->Error();

    auto* canvas = MakeCanvas()->Owner();
    auto* backdrop = MakeElement("Backdrop", canvas, {0, 0}, {1080, 1920});
    backdrop->AddComponent<engine::UiImage>()->color = {1, 1, 1, 1};
    auto* button = MakeButton("Next", canvas, {0, -600}, {400, 160});
    button->Owner()->GetComponent<engine::UiImage>()->color = {1, 0.5f, 0, 1};
    auto* toast = MakeElement("Toast", canvas, {0, 0}, {600, 120});
    toast->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
    toast->AddComponent<engine::UiImage>()->color = {0, 0, 0, 1};
    auto* bar = MakeElement("Bar", canvas, {-300, 500}, {400, 40});
    bar->AddComponent<engine::UiImage>()->color = {0, 0, 1, 1};
    bar->GetTransform()->SetLocalEulerAngles({0, 0, 45});  // lower left to upper right
    auto* consent = MakeElement("Consent", canvas, {200, 500}, {500, 100});
    auto* text = consent->AddComponent<engine::Text>();
    text->text = "<color=#00C000>privacy</color> <link=\"https://example.org\"><color=#FF0000>terms</color></link>";
    text->fontSize = 80;
    Frames();

    engine::RenderFrame frame;
    engine::BuildRenderFrame(frame, w, h);
    renderer->Render(frame, engine::OverlayDrawList(), w, h);
    ASSERT_TRUE(renderer->ReadPixels(img));

    // Button: canvas (0, -600) is screen (270, 180) from the bottom, 780 from the top.
    EXPECT_TRUE(Near(PixelAt(270, 780), {255, 128, 0}));
    EXPECT_TRUE(Near(PixelAt(270, 700), {255, 255, 255}));  // above its 80-pixel height
    // Half-faded black over white: mid grey.
    EXPECT_TRUE(Near(PixelAt(270, 480), {128, 128, 128}, 20));
    // The bar turned 45° counter-clockwise: its upper-right end is up and right of its centre.
    // Centre: canvas (-300, 500) -> screen (120, 730) from the bottom, 230 from the top.
    EXPECT_TRUE(Near(PixelAt(120 + 60, 230 - 60), {0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(120 - 60, 230 + 60), {0, 0, 255}));
    EXPECT_TRUE(Near(PixelAt(120 + 60, 230 + 60), {255, 255, 255}));  // not the other diagonal
    // The red link's glyphs are inside the rectangle where hit-testing finds the link.
    int red = 0, redOnLink = 0;
    for (int y = 180; y < 280; ++y) {
        for (int x = 250; x < 520; ++x) {
            const Rgb p = PixelAt(x, y);
            if (p.r > 200 && p.g < 60 && p.b < 60) {
                ++red;
                const glm::vec2 world{static_cast<float>(x) + 0.5f, 960.0f - static_cast<float>(y) - 0.5f};
                if (text->FindLinkAt(world) == 0) ++redOnLink;
            }
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_GE(redOnLink, red * 95 / 100);
}

}  // namespace
}  // namespace uitest
