// Scenes (load, async with held activation, reload, surviving objects) and templates (references,
// nested templates, error messages that name the file and the path).
#include <gtest/gtest.h>

#include "engine/assets/assets.h"
#include "engine/assets/template.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// Builds objects from template files and inline JSON, loads scenes by name, by index and
// asynchronously, and reparents transforms, then reads the resulting objects back. Template checks
// go mostly through one behaviour whose members the fixture registers under the keys used in the
// JSON. Load problems gather in one shared list; Assets::TakeErrors hands it over and empties it,
// so a test takes it after the step it wants to judge. Scene tests run at least one frame after
// asking for a load before they look for its objects.
enum class Mood : uint8_t { Calm, Angry };
// The signed base type gives the loader a negative enumerator and a range of -128 to 127, against
// 0 to 255 for Mood. Middle follows Left, so it is 0.
enum class Lane : int8_t { Left = -1, Middle, Right };

// Carries one member for each kind of value these tests load. The defaults matter: a refused value
// has to leave them as they are, and the number tests compare against exactly these.
struct Linker : Behaviour {
    Ref<SceneObject> label;
    Ref<Transform> self;
    std::vector<Ref<SceneObject>> targets;
    int count = 0;
    float speed = 1.0f;
    bool on = false;
    Mood mood = Mood::Calm;
    Lane lane = Lane::Middle;
    TemplateRef spawn;
    // Records whether label was already set when OnCreate ran. It also stays false while OnCreate
    // has not run at all, which the check on inactive units uses.
    bool labelSeenInCreate = false;
    void OnCreate() override { labelSeenInCreate = static_cast<bool>(label); }
};

class SceneTemplateTest : public EngineTest {
protected:
    // The base set-up comes first. The fixture directory is then added to the asset roots, and
    // Linker is registered before any test builds a template that names it.
    void SetUp() override {
        EngineTest::SetUp();
        Assets::AddRootFront(CROWDKEEP_TEST_DIR "/fixtures");
        // The strings are the keys a template must use; a key that is not registered here is
        // reported as an unknown field.
        ComponentRegistry::Register<Linker>("Linker")
            .Field("label", &Linker::label)
            .Field("self", &Linker::self)
            .Field("targets", &Linker::targets)
            .Field("count", &Linker::count)
            .Field("speed", &Linker::speed)
            .Field("on", &Linker::on)
            .Field("mood", &Linker::mood)
            .Field("lane", &Linker::lane)
            .Field("spawn", &Linker::spawn);
        // Drops anything reported so far, so that a test sees only the errors it causes itself.
        Assets::TakeErrors();
    }
    void TearDown() override {
        // Replaces the whole list of roots, which takes out the fixture directory that SetUp
        // added.
        Assets::SetRoots({CROWDKEEP_ASSET_DIR, CROWDKEEP_GEN_ASSET_DIR});
        EngineTest::TearDown();
    }
    // Both pieces must stand in the same message: a path in one error and the wanted text in
    // another do not count. An empty list gives false.
    static bool HasError(const std::vector<std::string>& errs, const std::string& a,
                         const std::string& b) {
        for (const auto& e : errs) {
            if (e.find(a) != std::string::npos && e.find(b) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(SceneTemplateTest, ReferencesAndNestedTemplatesResolveBeforeCreation) {
    SceneObject* squad = Instantiate("T/Squad");
    ASSERT_NE(squad, nullptr);
    EXPECT_TRUE(Assets::TakeErrors().empty());
    auto* link = squad->GetComponent<Linker>();
    ASSERT_TRUE(link->label);
    EXPECT_TRUE(link->labelSeenInCreate) << "references are set before OnCreate";
    EXPECT_EQ(link->label->Name(), "Label");
    // Two levels above the label is the root of the nested unit Second, so a reference in the
    // outer file can reach an object inside a nested template.
    EXPECT_EQ(link->label->GetTransform()->Parent()->Parent()->Owner()->Name(), "Second");
    ASSERT_EQ(link->targets.size(), 3u);
    EXPECT_EQ(link->targets[2]->Name(), "Third");

    // The nested template's own references are relative to its own root.
    SceneObject* first = squad->GetTransform()->Find("First")->Owner();
    auto* inner = first->GetComponent<Linker>();
    EXPECT_EQ(inner->label.Get(), first->GetTransform()->Find("Body/Label")->Owner());
    EXPECT_EQ(inner->self.Get(), first->GetTransform());
    // Overrides on the nested root; values from the nested file stay.
    EXPECT_EQ(first->Tag(), "Role");
    EXPECT_EQ(first->Layer(), 8);
    EXPECT_FLOAT_EQ(first->GetTransform()->LocalPosition().x, -1.0f);
    EXPECT_FALSE(squad->GetTransform()->Find("Second")->Owner()->ActiveSelf());
    EXPECT_FALSE(inner->label->ActiveSelf());
    // Inactive nested units are not created until activated.
    auto* second = squad->GetTransform()->Find("Second")->Owner()->GetComponent<Linker>();
    // A set label alone would not raise this flag; only OnCreate does, and it has not run for the
    // inactive unit.
    EXPECT_FALSE(second->labelSeenInCreate);
}

TEST_F(SceneTemplateTest, NumbersBeyondAFieldsTypeAreRefusedNotWrapped) {
    struct Case {
        const char* object;  // the inline template's root, without its braces
        const char* where;
        const char* error;
    };
    // Each case would give a believable wrong value if it were merely cut to size: 4294967298 is
    // 2^32 + 2 and would read as 2, 300 in 8 bits as 44, -1 as 255, 128 as -128, and layer
    // 4294967304 as 8. The values 2147483648 and -2147483649 lie just one step outside an int, and
    // 1e39 is above the largest float, about 3.4e38.
    const Case cases[] = {
        {R"("components":[{"type":"Linker","count":4294967298}])", "(Linker).count",
         "expected a whole number from -2147483648 to 2147483647"},
        {R"("components":[{"type":"Linker","count":2147483648}])", "(Linker).count",
         "expected a whole number from -2147483648 to 2147483647"},
        {R"("components":[{"type":"Linker","count":-2147483649}])", "(Linker).count",
         "expected a whole number from -2147483648 to 2147483647"},
        {R"("components":[{"type":"Linker","mood":300}])", "(Linker).mood",
         "expected a whole number from 0 to 255"},
        {R"("components":[{"type":"Linker","mood":-1}])", "(Linker).mood",
         "expected a whole number from 0 to 255"},
        {R"("components":[{"type":"Linker","lane":128}])", "(Linker).lane",
         "expected a whole number from -128 to 127"},
        {R"("components":[{"type":"Linker","speed":1e39}])", "(Linker).speed",
         "beyond the range of a float"},
        {R"("layer":4294967304,"components":[{"type":"Linker"}])", "/layer",
         "expected a layer number from 0 to 31"},
        {R"("position":[0,1e39,0],"components":[{"type":"Linker"}])", "/position",
         "beyond the range of a float"},
    };
    for (const Case& c : cases) {
        auto t = Template::Parse("inline", std::string("{") + c.object + "}");
        SceneObject* o = Instantiate(t.get());
        // A refused number does not stop the build: the object still comes out, with that one
        // value left alone.
        ASSERT_NE(o, nullptr) << c.object;
        // Taking the errors here also clears them, so the message of one case cannot satisfy the
        // next.
        EXPECT_TRUE(HasError(Assets::TakeErrors(), c.where, c.error)) << c.object;
        const Linker* link = o->GetComponent<Linker>();
        // Every case checks all the fields, not just the bad one: the refused value must leave its
        // default, and the others must not be disturbed.
        EXPECT_EQ(link->count, 0) << c.object;
        EXPECT_EQ(link->speed, 1.0f) << c.object;
        EXPECT_EQ(link->mood, Mood::Calm) << c.object;
        EXPECT_EQ(link->lane, Lane::Middle) << c.object;
        EXPECT_EQ(o->Layer(), 0) << c.object;
        EXPECT_EQ(o->GetTransform()->LocalPosition(), glm::vec3(0.0f)) << c.object;
    }
    // A flag written as a large number is still true (2^32 would read as 0 if cut to 32 bits).
    auto t = Template::Parse("inline", R"({"components":[{"type":"Linker","on":4294967296}]})");
    EXPECT_TRUE(Instantiate(t.get())->GetComponent<Linker>()->on);
    // Enumerations take every value their type holds, negative ones included.
    t = Template::Parse("inline", R"({"components":[{"type":"Linker","mood":1,"lane":-1}]})");
    const Linker* link = Instantiate(t.get())->GetComponent<Linker>();
    EXPECT_EQ(link->mood, Mood::Angry);
    EXPECT_EQ(link->lane, Lane::Left);
    // The loop took its own errors, so this covers the two valid templates above: accepted values
    // report nothing.
    EXPECT_TRUE(Assets::TakeErrors().empty());
}

TEST_F(SceneTemplateTest, BrokenPiecesAreReportedWithFileAndPathAndTheRestIsBuilt) {
    // JSON that does not parse yields no object at all, unlike the faulty but readable file below.
    EXPECT_EQ(Instantiate("T/Broken"), nullptr);
    auto errs = Assets::TakeErrors();
    EXPECT_TRUE(HasError(errs, "T/Broken", "broken JSON")) << errs.front();

    SceneObject* f = Instantiate("T/Faulty");
    ASSERT_NE(f, nullptr);
    // One build reports all its faults together; it does not stop at the first.
    errs = Assets::TakeErrors();
    EXPECT_TRUE(HasError(errs, "T/Faulty: /components/0/colour", "unknown field \"colour\""));
    EXPECT_TRUE(HasError(errs, "T/Faulty: /components/1", "unknown component \"Gizmo\""));
    EXPECT_TRUE(HasError(errs, "T/Faulty: /components/0 (Linker).count", "expected a number"));
    EXPECT_TRUE(HasError(errs, "(Linker).label", "no object at path \"No/Such/Child\""));
    // Objects are named in the path as well as counted.
    EXPECT_TRUE(HasError(errs, "T/Faulty: /children/1 (Gone): nested template \"T/Missing\"", ""));
    std::vector<Linker*> links;
    f->GetComponents(links);
    ASSERT_EQ(links.size(), 2u) << "the unknown component is left out, the others are kept";
    // This Linker comes after the unknown component, so its count of 7 shows that reading went on
    // past the fault.
    EXPECT_EQ(links[1]->count, 7);
    EXPECT_NE(f->GetTransform()->Find("Kept"), nullptr);
    // A nested template that cannot be loaded leaves no empty object in its place.
    EXPECT_EQ(f->GetTransform()->Find("Gone"), nullptr);
    EXPECT_EQ(Instantiate("T/Nowhere"), nullptr);
    EXPECT_TRUE(HasError(Assets::TakeErrors(), "T/Nowhere", "not found"));
    // A template field names an asset path; a missing one is reported where it is written.
    auto t = Template::Parse("inline", R"({"components":[{"type":"Linker","spawn":"T/Unit"},
                                                        {"type":"Linker","spawn":"T/Gone"}]})");
    SceneObject* s = Instantiate(t.get());
    std::vector<Linker*> two;
    s->GetComponents(two);
    ASSERT_EQ(two.size(), 2u);
    // The bad reference in the second component does not spoil the good one in the first.
    EXPECT_NE(Instantiate(two[0]->spawn), nullptr);
    EXPECT_TRUE(HasError(Assets::TakeErrors(), "inline: /components/1 (Linker).spawn", "T/Gone"));
}

// A template holding itself, directly or through another, twice over would double at every
// level: the copy inside itself is left out and named, and the rest is built.
TEST_F(SceneTemplateTest, ATemplateInsideItselfIsLeftOut) {
    SceneObject* loop = Instantiate("T/Loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetTransform()->ChildCount(), 1);  // the leaf
    auto errs = Assets::TakeErrors();
    // One message for each of the two copies left out. The exact count also shows that the loader
    // did not go a level deeper before it noticed.
    EXPECT_EQ(errs.size(), 2u);
    EXPECT_TRUE(HasError(errs, "T/Loop: /children/0", "\"T/Loop\" contains itself"));
    SceneObject* a = Instantiate("T/LoopA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Engine::Get().ObjectCount(), 2u + 3u);  // Loop and its leaf, A and its two B
    // The error names T/LoopB, the file in which the offending entry is written, not T/LoopA, from
    // which the build began.
    EXPECT_TRUE(HasError(Assets::TakeErrors(), "T/LoopB: /children/0", "\"T/LoopA\" contains itself"));
}

// A reference that loaded its template before the cache was dropped loads it again.
TEST_F(SceneTemplateTest, AReferenceOutlivesTheAssetCache) {
    TemplateRef unit("T/Unit");
    ASSERT_NE(Instantiate(unit), nullptr);
    Assets::ClearCache();
    SceneObject* again = Instantiate(unit);
    ASSERT_NE(again, nullptr);
    // Names are compared, not pointers, because each Instantiate makes a new object.
    EXPECT_EQ(again->Name(), Instantiate("T/Unit")->Name());
}

TEST_F(SceneTemplateTest, SceneFileLoadsByNameAndIndexWithSceneRelativeReferences) {
    // The position in this list is the build index: Boot is 0 and Menu is 1. Boot is built by the
    // function registered below; Menu has no builder here and comes from its scene file.
    SceneManager::SetBuildList({"Boot", "Menu"});
    SceneManager::RegisterBuilder("Boot", [](Scene&) { SceneObject::Create("BootThing"); });
    std::vector<std::string> activated;
    SceneManager::AddActivatedListener([&](Scene& s) { activated.push_back(s.Name()); });
    ASSERT_TRUE(SceneManager::LoadScene(0));
    Frames(1);
    ASSERT_TRUE(SceneManager::LoadScene(1));
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Menu");
    EXPECT_EQ(SceneManager::ActiveScene()->BuildIndex(), 1);
    EXPECT_EQ(SceneObject::Find("BootThing"), nullptr) << "the old scene is gone";
    auto* c = SceneObject::Find("Controller")->GetComponent<Linker>();
    ASSERT_TRUE(c->label);
    EXPECT_EQ(c->label->Name(), "ImageBG");
    // There is no start entry yet: after the frame that loads the scene, its behaviours have been
    // created and enabled but not started.
    EXPECT_EQ(Joined(), "M:create M:enable");
    EXPECT_EQ(activated, (std::vector<std::string>{"Boot", "Menu"}));
    // A name that is not known and an index beyond the two listed scenes are refused through the
    // return value.
    EXPECT_FALSE(SceneManager::LoadScene("NoSuchScene"));
    EXPECT_FALSE(SceneManager::LoadScene(7));
    // A scene file that does not parse is refused at once: the game stays where it is.
    EXPECT_FALSE(SceneManager::LoadScene("Broken"));
    // Runs a frame so that a load queued by mistake would take effect and show up in the checks
    // below.
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Menu");
    EXPECT_NE(SceneObject::Find("Controller"), nullptr);
}

TEST_F(SceneTemplateTest, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
    SceneManager::RegisterBuilder("Play", [](Scene&) { SceneObject::Create("PlayThing"); });
    auto op = SceneManager::LoadSceneAsync("Play");
    ASSERT_TRUE(op);
    // Must be cleared before the first frame runs, or the scene could activate before the hold is
    // in place.
    op->allowSceneActivation = false;
    // More frames than the load needs: progress has to stay at 0.9 however long activation is held
    // back.
    Frames(10);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(SceneObject::Find("PlayThing"), nullptr);
    op->allowSceneActivation = true;
    // A single frame after permission is enough to activate the scene and finish the operation.
    Frames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_NE(SceneObject::Find("PlayThing"), nullptr);
}

TEST_F(SceneTemplateTest, ReloadMakesFreshObjectsAndPersistentOnesSurvive) {
    // Counts runs of the builder: one for the first load and one for the reload, which builds the
    // scene anew instead of resetting its objects.
    int built = 0;
    SceneManager::RegisterBuilder("Play", [&](Scene&) {
        ++built;
        SceneObject::Create("Level")->AddComponent<Recorder>("L");
    });
    SceneManager::LoadScene("Play");
    Frames(1);
    // A Ref turns false when its object is destroyed, so it can be tested after the reload, and
    // the new object of the same name does not revive it.
    Ref<SceneObject> level = SceneObject::Find("Level");
    Recorder* keeper = MakeRecorder("Keeper");
    DontDestroyOnLoad(keeper->Owner());
    // Called only to empty the log, so that the text compared below begins with the reload.
    Joined();
    SceneManager::ReloadActiveScene();
    Frames(1);
    EXPECT_EQ(built, 2);
    EXPECT_FALSE(level) << "the old level object died with its scene";
    EXPECT_NE(SceneObject::Find("Level"), nullptr);
    EXPECT_NE(SceneObject::Find("Keeper"), nullptr);
    // Shows the order within the frame: pending starts run first, then the old scene is disabled
    // and destroyed, then the new one is created. Keeper has no disable or destroy entry, and the
    // new L is not started until a later frame.
    EXPECT_EQ(Joined(), "L:start Keeper:start L:disable L:destroy L:create L:enable");
}

TEST_F(SceneTemplateTest, TransformParentingKeepsWorldOrLocalValues) {
    auto* parent = SceneObject::Create("P")->GetTransform();
    parent->SetPosition({10, 0, 0});
    parent->SetEulerAngles({0, 90, 0});
    parent->SetLocalScale({2, 2, 2});
    auto* a = SceneObject::Create("A")->GetTransform();
    a->SetPosition({10, 0, 5});
    // With true the world position is kept and the local one worked out. The child is 5 along
    // world +z from the parent; the 90 degree yaw makes that -x, and the scale of 2 halves it to
    // -2.5.
    a->SetParent(parent, true);
    EXPECT_NEAR(glm::length(a->Position() - glm::vec3(10, 0, 5)), 0.0f, 1e-4f);
    EXPECT_NEAR(a->LocalPosition().x, -2.5f, 1e-4f) << "+z of the world is -x of a yawed parent";
    auto* b = SceneObject::Create("B")->GetTransform();
    b->SetLocalPosition({0, 0, 1});
    // With false the local position (0, 0, 1) is kept and the world one follows: scaled to 2,
    // turned to +x and added to the parent's 10, it gives x = 12.
    b->SetParent(parent, false);
    EXPECT_NEAR(glm::length(b->Position() - glm::vec3(12, 0, 0)), 0.0f, 1e-4f)
        << "positive yaw turns +z toward +x";
    EXPECT_EQ(parent->Find("B"), b);
    // B was parented after A, so being child 0 afterwards proves that it moved.
    b->SetAsFirstSibling();
    EXPECT_EQ(parent->GetChild(0), b);
    // Takes angles in degrees to a quaternion and back. The three differ, so a mix-up of axes
    // would show.
    const glm::vec3 e = EulerFromQuat(QuatFromEuler({30, 45, 60}));
    EXPECT_NEAR(e.x, 30, 1e-3);
    EXPECT_NEAR(e.y, 45, 1e-3);
    EXPECT_NEAR(e.z, 60, 1e-3);
}

}  // namespace
