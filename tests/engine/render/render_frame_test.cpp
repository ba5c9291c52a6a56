// Frame building on the CPU: instancing, material swaps, transparency order, visibility, and the
// render components read from templates.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/assets.h"
#include "engine/assets/engine_components.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/color.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/render/render_frame.h"
#include "engine/render/text_label.h"

namespace engine {
namespace {

// Each test gets a fresh engine and one camera at z = -10. With no rotation set it looks along +z,
// so objects at z = 0 are 10 units ahead and anything below z = -10 is behind it.
class RenderFrameTest : public ::testing::Test {
protected:
    // The engine comes first, because the objects and components made after it live in its scene.
    // BuildRenderFrame is passed no camera, so the one made here decides what every test sees.
    void SetUp() override {
        log::SetQuiet(true);
        engine_ = std::make_unique<Engine>();
        RegisterEngineComponents();
        SceneObject* cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 0, -10});
        cam->AddComponent<Camera>();
        Material t;
        t.color = {1, 1, 1, 0.5f};
        t.transparent = true;
        glass_ = Materials::Intern(t);
    }
    // The engine goes while logging is still quiet. Taking the errors empties the collected list,
    // so messages from one test cannot turn up in the next one's checks.
    void TearDown() override {
        engine_.reset();
        Assets::TakeErrors();
        log::SetQuiet(false);
    }
    MeshRenderer* Add(glm::vec3 pos, const Material* m, const char* mesh = "capsule") {
        SceneObject* o = SceneObject::Create("R");
        o->GetTransform()->SetPosition(pos);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = Meshes::Get(mesh);
        r->material = m;
        return r;
    }
    std::unique_ptr<Engine> engine_;
    // Not owned here: it points at the interned material, not at the local one SetUp filled in.
    const Material* glass_ = nullptr;
    // Reused by several builds in one test, whose counts hold only if each build replaces the last
    // one's contents.
    RenderFrame frame_;
};

TEST_F(RenderFrameTest, SameMeshAndMaterialShareOneBatchAndASwapMovesARenderer) {
    const Material* blue = Materials::Load("Materials/UnitBlue");
    const Material* red = Materials::Load("Materials/UnitRed");
    ASSERT_TRUE(blue && red);
    std::vector<MeshRenderer*> rs;
    // A grid of 20 by 10: x runs from -3.0 to 2.7 and, by integer division, y from -1.5 to 1.2.
    // All of it is in view, so culling cannot change the count of 200.
    for (int i = 0; i < 200; ++i) rs.push_back(Add({(i % 20) * 0.3f - 3.0f, (i / 20) * 0.3f - 1.5f, 0}, blue));
    BuildRenderFrame(frame_, 540, 960);
    ASSERT_EQ(frame_.opaque.size(), 1u);
    EXPECT_EQ(frame_.opaque[0].count, 200u);
    rs[7]->SetMaterial(red);
    rs[8]->color = Color(1, 0, 0);  // a tint stays in the batch
    rs[9]->Owner()->SetActive(false);
    rs[10]->enabled = false;
    BuildRenderFrame(frame_, 540, 960);
    ASSERT_EQ(frame_.opaque.size(), 2u);
    // 200 less the inactive and the disabled one is 198: 197 blue and 1 red. Only the sum is
    // checked, so the order of the two batches is left open.
    EXPECT_EQ(frame_.opaque[0].count + frame_.opaque[1].count, 198u);
    EXPECT_EQ(frame_.renderersDrawn, 198);
}

TEST_F(RenderFrameTest, TransparentGoesBackToFrontAndWhatIsBehindTheCameraIsCulled) {
    // Added as 5, 20, 10, so neither the order of creation nor its reverse gives the expected 20,
    // 10, 5.
    Add({0, 0, 5}, glass_, "box");
    Add({0, 0, 20}, glass_, "box");
    Add({0, 0, 10}, glass_, "box");
    Add({0, 0, -30}, Materials::Default(), "box");  // behind the camera
    BuildRenderFrame(frame_, 540, 960);
    EXPECT_TRUE(frame_.opaque.empty());
    EXPECT_EQ(frame_.renderersCulled, 1);
    ASSERT_EQ(frame_.transparent.size(), 1u);
    ASSERT_EQ(frame_.transparent[0].count, 3u);
    // A batch is a run in the shared instance array, starting at this index. Column 3 of a model
    // matrix holds the translation, so its z is the object's own.
    const uint32_t f = frame_.transparent[0].first;
    EXPECT_FLOAT_EQ(frame_.instances[f].model[3].z, 20.0f);
    EXPECT_FLOAT_EQ(frame_.instances[f + 1].model[3].z, 10.0f);
    EXPECT_FLOAT_EQ(frame_.instances[f + 2].model[3].z, 5.0f);
}

TEST_F(RenderFrameTest, ARunThatDrawsNothingMakesNoParticles) {
    // Turned off before the component is added, since adding it already plays a burst that would
    // spoil the count of zero.
    Screen::SetDrawn(false);
    SceneObject* o = SceneObject::Create("Fx");
    auto* fx = o->AddComponent<ParticleEffect>();  // plays on enable
    fx->Play();
    Screen::SetDrawn(true);
    EXPECT_EQ(fx->AliveCount(), 0u);
    fx->Play();
    EXPECT_GT(fx->AliveCount(), 0u);
    // Nor does an inactive object: its burst would wait unseen and join the next one.
    o->SetActive(false);
    fx->Play();
    EXPECT_EQ(fx->AliveCount(), 0u);
    o->SetActive(true);
    // No Play call or frame comes between, so these particles can only come from the activation
    // itself.
    EXPECT_GT(fx->AliveCount(), 0u);  // the burst of its activation
}

// A label is culled only when no part of it can be seen: a scaled or long one whose centre is
// off screen still reaches in. A size that is not a number draws nothing.
TEST_F(RenderFrameTest, LabelsReachingIntoViewAreDrawnAndBrokenSizesAreNot) {
    SceneObject* o = SceneObject::Create("Gate");
    auto* label = o->AddComponent<TextLabel>();
    label->text = "x3";
    // Builds the frame anew on each call, so every check sees the latest position, scale, text and
    // size.
    const auto drawn = [&] {
        BuildRenderFrame(frame_, 540, 960);
        return !frame_.labelVertices.empty();
    };
    o->GetTransform()->SetPosition({9, 0, 0});  // the view reaches about 3.25 to the side
    EXPECT_FALSE(drawn());
    // The label must reach 9 - 3.25 = 5.75 units towards the middle; at scale 8 that is about 0.72
    // of its unscaled units.
    o->GetTransform()->SetLocalScale({8, 8, 8});
    EXPECT_TRUE(drawn());
    // Back to scale 1, so that only the longer text can bring it into view.
    o->GetTransform()->SetLocalScale({1, 1, 1});
    label->text = "a label as long as a sentence";
    EXPECT_TRUE(drawn());
    // In the middle of the view, position cannot be the reason nothing is drawn; only the NaN size
    // can.
    o->GetTransform()->SetPosition({0, 0, 0});
    label->size = std::nanf("");
    EXPECT_FALSE(drawn());
}

TEST_F(RenderFrameTest, TemplatesReadRenderFieldsAndNameBadValues) {
    auto good = Template::Parse("inline", R"({"name": "A", "components": [
        {"type": "MeshRenderer", "mesh": "rounded_box", "material": {"color": "#FF000080", "transparent": true},
         "color": [0.5, 0.5, 0.5]},
        {"type": "TextLabel", "text": "x3", "outlineColor": "#102030"},
        {"type": "ParticleEffect", "effect": "confetti"}]})");
    ASSERT_NE(good, nullptr);
    SceneObject* a = Instantiate(good.get());
    ASSERT_NE(a, nullptr);
    auto* r = a->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh, Meshes::Get("rounded_box"));
    ASSERT_NE(r->material, nullptr);
    EXPECT_TRUE(r->material->transparent);
    // The last pair of the eight digits is alpha: 0x80 is 128, or about 0.502. The renderer's own
    // color is a separate tint.
    EXPECT_NEAR(r->material->color.a, 128 / 255.0f, 1e-4f);
    EXPECT_EQ(r->color, Color(0.5f, 0.5f, 0.5f));
    // Also empties the list before the bad cases start.
    EXPECT_TRUE(Assets::TakeErrors().empty());

    // A component's JSON and a piece of text that its error must contain. For some cases that
    // piece is an accepted value or form, not the bad input.
    struct Case {
        const char* component;
        const char* error;
    };
    const Case bad[] = {
        {R"({"type": "MeshRenderer", "mesh": "teapot"})", "unknown mesh \"teapot\""},
        {R"({"type": "MeshRenderer", "material": "Materials/NoSuch"})", "Materials/NoSuch"},
        {R"({"type": "MeshRenderer", "material": {"colour": "#fff"}})", "unknown material key \"colour\""},
        {R"({"type": "MeshRenderer", "color": "#12345"})", "#RRGGBB"},
        {R"({"type": "MeshRenderer", "color": [1, 2, 0]})", "from 0 to 1"},
        {R"({"type": "ParticleEffect", "effect": "fireworks"})", "confetti"},
        {R"({"type": "Animator", "controller": "Anim/NoSuch"})", "Anim/NoSuch"},
        {R"({"type": "Animator", "cullingMode": "Sometimes"})", "\"CullUpdateTransforms\""},
    };
    for (const Case& c : bad) {
        const std::string text = std::string(R"({"name": "B", "components": [)") + c.component + "]}";
        auto t = Template::Parse("bad.json", text);
        // A bad value may be reported while parsing or while instantiating; either will do, as the
        // errors are read after both.
        if (t) Instantiate(t.get());
        std::string all;
        for (const auto& e : Assets::TakeErrors()) all += e + "\n";
        EXPECT_NE(all.find(c.error), std::string::npos) << c.component << "\n" << all;
    }
}

}  // namespace
}  // namespace engine
