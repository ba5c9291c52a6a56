// A parent scaled to 0 (a pop-in that starts from nothing) has no inverse: placing a child in
// world space under it must give finite local values, and the child must show up where it
// belongs when the parent grows again.
#include <cmath>

#include "engine/core/engine_fixture.h"
#include "engine/core/mathf.h"
#include "engine/core/transform.h"

using namespace engine;

namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class TransformZeroScaleTest : public enginetest::EngineTest {};

}  // namespace

TEST_F(TransformZeroScaleTest, PlacingUnderAZeroScaleParentStaysFiniteAndLandsOnItsAxes) {
    // Parent at (1, 2, 3) turned 90 degrees about y; the world point (3, 4, 5) is (-2, 2, 2) in
    // the parent's unscaled frame. Along an axis of scale 0 the child lands on the parent.
    struct Case {
        const char* name;
        glm::vec3 scale;
        glm::vec3 local;  // expected local position of the child
    } cases[] = {
        {"all axes 0", {0, 0, 0}, {0, 0, 0}},
        {"x is 0", {0, 2, 2}, {0, 1, 1}},
        {"y is 0", {2, 0, 2}, {-1, 0, 1}},
    };
    const glm::vec3 world(3, 4, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* parent = SceneObject::Create("Parent")->GetTransform();
        parent->SetPosition({1, 2, 3});
        parent->SetEulerAngles({0, 90, 0});
        parent->SetLocalScale(c.scale);

        Transform* placed = SceneObject::Create("Placed", parent)->GetTransform();
        placed->SetPosition(world);
        Transform* moved = SceneObject::Create("Moved")->GetTransform();
        moved->SetPosition(world);
        moved->SetParent(parent, true);
        const glm::vec3 inverse = parent->InverseTransformPoint(world);

        for (const glm::vec3& v : {placed->LocalPosition(), moved->LocalPosition(), inverse}) {
            EXPECT_TRUE(Finite(v));
            EXPECT_NEAR(glm::length(v - c.local), 0.0f, 1e-5f);
        }
        // Grown again to 2: the child stands where its local place puts it, and so on the world
        // point along every axis that was not 0.
        parent->SetLocalScale({2, 2, 2});
        const glm::vec3 expected = parent->TransformPoint(c.local);
        EXPECT_NEAR(glm::length(placed->Position() - expected), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::length(moved->Position() - expected), 0.0f, 1e-5f);
        if (c.scale.x != 0) {  // y is 0: only the height is lost
            EXPECT_NEAR(expected.x, world.x, 1e-5f);
            EXPECT_NEAR(expected.z, world.z, 1e-5f);
        }
        Destroy(parent->Owner());
        Destroy(moved->Owner());
        Frames(1);
    }
}

// A turned object between the flattened parent and the child: the axis the parent did not
// flatten is kept, as for a direct child.
TEST_F(TransformZeroScaleTest, ATurnedObjectBetweenKeepsTheAxesThatWereNotFlattened) {
    Transform* parent = SceneObject::Create("Parent")->GetTransform();
    parent->SetLocalScale({0, 1, 1});
    Transform* turned = SceneObject::Create("Turned", parent)->GetTransform();
    turned->SetLocalEulerAngles({0, 0, 90});
    Transform* child = SceneObject::Create("Child", turned)->GetTransform();
    Transform* direct = SceneObject::Create("Direct", parent)->GetTransform();
    for (Transform* t : {child, direct}) {
        t->SetPosition({1, 2, 3});
        EXPECT_TRUE(Finite(t->LocalPosition()));
        EXPECT_NEAR(glm::length(t->Position() - glm::vec3(0, 2, 3)), 0.0f, 1e-5f)
            << t->Owner()->Name();
    }
    EXPECT_NEAR(glm::length(turned->InverseTransformPoint({1, 2, 3}) - glm::vec3(2, 0, 3)), 0.0f,
                1e-5f);
}
