// World matrices stay right when a subtree is marked again before anyone reads it, and a
// transform's version rises for every change that its reader has not seen.
#include "engine/core/engine_fixture.h"

#include "engine/core/transform.h"

using namespace engine;

namespace {

class TransformDirtyTest : public enginetest::EngineTest {};

}  // namespace

TEST_F(TransformDirtyTest, RepeatedMovesOfAnUnreadSubtreeKeepWorldValuesRight) {
    Transform* root = SceneObject::Create("Root")->GetTransform();
    Transform* mid = SceneObject::Create("Mid", root)->GetTransform();
    Transform* leaf = SceneObject::Create("Leaf", mid)->GetTransform();
    mid->SetLocalPosition({1, 0, 0});
    leaf->SetLocalPosition({0, 1, 0});
    EXPECT_EQ(leaf->Position(), glm::vec3(1, 1, 0));

    const uint64_t seen = leaf->WorldVersion();
    root->SetLocalPosition({0, 0, 5});  // leaf dirty, not read
    mid->SetLocalPosition({2, 0, 0});   // mid is marked again: its subtree is dirty already
    leaf->SetLocalPosition({0, 3, 0});
    root->SetLocalPosition({0, 0, 7});
    EXPECT_NE(leaf->WorldVersion(), seen);
    EXPECT_EQ(leaf->Position(), glm::vec3(2, 3, 7));
    EXPECT_EQ(mid->Position(), glm::vec3(2, 0, 7));

    // After a read, the next change is seen again.
    const uint64_t read = leaf->WorldVersion();
    root->SetLocalPosition({0, 0, 9});
    EXPECT_NE(leaf->WorldVersion(), read);
    EXPECT_EQ(leaf->Position(), glm::vec3(2, 3, 9));

    // Reparenting an unread subtree.
    Transform* other = SceneObject::Create("Other")->GetTransform();
    other->SetLocalPosition({10, 0, 0});
    root->SetLocalPosition({0, 0, 1});
    mid->SetParent(other, false);
    EXPECT_EQ(leaf->Position(), glm::vec3(12, 3, 0));
}
