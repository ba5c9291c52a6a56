// Draws a small scene with a real GL context (SDL's offscreen driver, no X server needed) and
// checks the picture: not blank, objects of known colours where the camera should see them,
// +x on the right of the screen, and the overlay's rects, radial fill and text. Runs once with a
// desktop GL 3.3 core context and once with GLES 3.0, so the shaders are checked against both.
// Skipped when no context can be made on this machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/draw_list_2d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_frame.h"
#include "engine/render/renderer.h"
#include "engine/render/text_label.h"
#include "engine/render/window.h"

namespace engine {
namespace {

// A scene goes through the whole drawing path, once per kind of context, and is judged by the
// pixels read back. The window is opened first because the Renderer needs its GL context;
// BuildRenderFrame then collects the scene, Render draws it with the overlay, and ReadPixels
// returns the image. Pixels of world objects are found through the camera's WorldToScreenPoint,
// while overlay pixels are fixed positions counted from the top left.
struct Rgb {
    int r, g, b;
};

// Four bytes per pixel, rows from the top, alpha dropped: in a 240 wide image (28, 28) starts at
// byte (28 * 240 + 28) * 4 = 26992. x and y must lie inside the image.
Rgb PixelAt(const Image& img, int x, int y) {
    const uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}

// The tolerance holds for each channel on its own: by default {243, 12, 0} still passes for pure
// red and {242, 0, 0} does not.
bool Near(Rgb a, Rgb b, int tol = 12) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class Screenshot : public ::testing::TestWithParam<bool> {};

TEST_P(Screenshot, TheCameraSeesWhatItShouldAndTheOverlayDrawsOnTop) {
    // SDL reads this when its video side starts, so it has to be set before the window is opened.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const bool gles = GetParam();
    std::string error;
    Window::Options wo;
    wo.width = 240;
    wo.height = 320;
    wo.hidden = true;
    wo.vsync = false;
    wo.preferGles = gles;
    auto window = Window::Open(wo, error);
    if (!window) GTEST_SKIP() << "no GL context here: " << error;
    // Open may hand back the other kind of context; testing that one would only repeat the other
    // parameter's run.
    if (window->IsGles() != gles) GTEST_SKIP() << "this machine has no " << (gles ? "GLES 3.0" : "GL 3.3 core");
    int w = 0, h = 0;
    window->DrawableSize(w, h);
    auto renderer = std::make_unique<Renderer>(window->IsGles());
    ASSERT_TRUE(renderer->Ok()) << renderer->Error();

    {
        // The scene and the frame live in this block, so they are gone before the renderer is
        // released below.
        Engine engine;
        SceneObject* cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 2, -8});
        cam->AddComponent<Camera>()->fieldOfView = 60.0f;
        SceneObject::Create("Sun")->AddComponent<DirectionalLight>();

        Material red;
        red.color = {1.0f, 0.0f, 0.0f};
        // Unlit, so the sun cannot shade the colours that are compared later; blue copies this
        // setting.
        red.lit = false;
        Material blue = red;
        blue.color = {0.0f, 0.0f, 1.0f};
        auto box = [&](const char* name, glm::vec3 pos, const Material& m) {
            SceneObject* o = SceneObject::Create(name);
            o->GetTransform()->SetPosition(pos);
            o->GetTransform()->SetLocalScale(glm::vec3(1.5f));
            auto* r = o->AddComponent<MeshRenderer>();
            r->mesh = Meshes::Get("box");
            r->material = Materials::Intern(m);
            return o;
        };
        box("Right", {2.2f, 2.0f, 0.0f}, red);
        box("Left", {-2.2f, 2.0f, 0.0f}, blue);
        // A lit sphere too, so the lit path is drawn.
        SceneObject* ball = SceneObject::Create("Ball");
        ball->GetTransform()->SetPosition({0, -0.5f, 0});
        auto* br = ball->AddComponent<MeshRenderer>();
        br->mesh = Meshes::Get("sphere");
        SceneObject* lab = SceneObject::Create("Label");
        lab->GetTransform()->SetPosition({0, 4.2f, 0});
        lab->AddComponent<TextLabel>()->text = "x3";

        DrawList2D overlay;
        DrawCmd2D& rect = overlay.Add();
        rect.rect = {8, 8, 40, 40};
        rect.color = {1, 1, 0, 1};
        DrawCmd2D& pie = overlay.Add();
        // The square spans x 120 to 200 and y 8 to 88, so its centre is (160, 48): the sample at
        // (180, 28) lies up and right of it, the one at (140, 68) down and left.
        pie.rect = {120, 8, 80, 80};
        pie.color = {0, 1, 0, 1};
        pie.fill = FillMethod::Radial360;
        pie.fillAmount = 0.25f;  // clockwise from the top: the top-right quarter
        DrawCmd2D& text = overlay.Add();
        text.kind = DrawCmd2D::Kind::Text;
        text.rect = {0, static_cast<float>(h) - 70, static_cast<float>(w), 60};
        text.text = "LEVEL 7";
        text.fontSize = 40;
        text.color = {1, 1, 1, 1};
        text.outlineColor = {0, 0, 0, 1};
        text.outlineWidth = 3;

        RenderFrame frame;
        BuildRenderFrame(frame, w, h);
        // The red box, the blue box and the ball differ in mesh or material, so none can share a
        // batch; the label is not counted among the opaque ones.
        EXPECT_EQ(frame.opaque.size(), 3u);
        renderer->Render(frame, overlay, w, h);
        Image img;
        ASSERT_TRUE(renderer->ReadPixels(img));
        ASSERT_EQ(img.width, w);
        ASSERT_EQ(img.height, h);

        std::set<int> colours;
        // Looks at one pixel in seven. A picture that was only cleared would give a single colour.
        for (size_t i = 0; i < img.rgba.size(); i += 4 * 7) {
            colours.insert(img.rgba[i] << 16 | img.rgba[i + 1] << 8 | img.rgba[i + 2]);
        }
        EXPECT_GT(colours.size(), 20u) << "the picture is nearly blank";

        Camera* c = Camera::Main();
        // The box is 1.5 deep around z = 0, so z = -0.75 is the middle of the face turned to the
        // camera. Both boxes are at the camera's own height, which puts the points about halfway
        // up the picture.
        const glm::vec3 pr = c->WorldToScreenPoint({2.2f, 2.0f, -0.75f});
        const glm::vec3 pl = c->WorldToScreenPoint({-2.2f, 2.0f, -0.75f});
        EXPECT_GT(pr.x, w / 2.0f) << "+x must appear on the right of the screen";
        EXPECT_LT(pl.x, w / 2.0f);
        EXPECT_TRUE(Near(PixelAt(img, static_cast<int>(pr.x), static_cast<int>(pr.y)), {255, 0, 0}));
        EXPECT_TRUE(Near(PixelAt(img, static_cast<int>(pl.x), static_cast<int>(pl.y)), {0, 0, 255}));

        EXPECT_TRUE(Near(PixelAt(img, 28, 28), {255, 255, 0}));
        EXPECT_TRUE(Near(PixelAt(img, 180, 28), {0, 255, 0}));     // inside the filled quarter
        // The wider tolerance makes this check stricter: even a roughly green pixel fails it.
        EXPECT_FALSE(Near(PixelAt(img, 140, 68), {0, 255, 0}, 60)); // the unfilled bottom-left
        int white = 0, black = 0;
        for (int y = h - 70; y < h - 10; ++y) {
            for (int x = 0; x < w; ++x) {
                const Rgb p = PixelAt(img, x, y);
                // Near counts as 0 or 1 here. The rows scanned are those of the text's rect, and
                // blended glyph edges may count as neither colour.
                white += Near(p, {255, 255, 255}, 20);
                black += Near(p, {0, 0, 0}, 30);
            }
        }
        EXPECT_GT(white, 150) << "text fill";
        EXPECT_GT(black, 150) << "text outline";
        EXPECT_LE(renderer->LastDrawCalls(), 10);
    }
    // Freeing GL objects needs the context, so the renderer goes before the window. On an early
    // return the reverse order of declaration does the same.
    renderer.reset();
}

INSTANTIATE_TEST_SUITE_P(Contexts, Screenshot, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gles30" : "Gl33Core"; });

}  // namespace
}  // namespace engine
