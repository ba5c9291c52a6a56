// World matrices stay right when a subtree is marked again before anyone reads it, and a
// transform's version rises for every change that its reader has not seen.
#include "engine/core/engine_fixture.h"

#include "engine/core/transform.h"

using namespace engine;

namespace {

class TransformDirtyTest : public enginetest::EngineTest {
protected:
    // Moves `mover` to the local position `to`: `reader` must see a new version and stand at
    // `expected`.
    static void ExpectMoveSeen(Transform* reader, Transform* mover, const glm::vec3& to,
                               const glm::vec3& expected) {
        const uint64_t seen = reader->WorldVersion();
        mover->SetLocalPosition(to);
        EXPECT_NE(reader->WorldVersion(), seen);
        EXPECT_EQ(reader->Position(), expected);
    }
};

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
    ExpectMoveSeen(leaf, root, {0, 0, 9}, {2, 3, 9});

    // Reparenting an unread subtree.
    Transform* other = SceneObject::Create("Other")->GetTransform();
    other->SetLocalPosition({10, 0, 0});
    root->SetLocalPosition({0, 0, 1});
    mid->SetParent(other, false);
    EXPECT_EQ(leaf->Position(), glm::vec3(12, 3, 0));
}

// A move skips the children that nobody read since the last one (a crowd's rigs when nothing
// draws them): a tree read in part only must still give every reader the changes it missed.
TEST_F(TransformDirtyTest, MovesReachWhatWasReadEvenWhenItsSiblingsWereNot) {
    Transform* root = SceneObject::Create("Root")->GetTransform();
    Transform* unit = SceneObject::Create("Unit", root)->GetTransform();
    Transform* rig = SceneObject::Create("Rig", unit)->GetTransform();
    Transform* hand = SceneObject::Create("Hand", rig)->GetTransform();
    Transform* smoke = SceneObject::Create("Smoke", unit)->GetTransform();
    unit->SetLocalPosition({1, 0, 0});
    hand->SetLocalPosition({0, 1, 0});
    smoke->SetLocalPosition({0, 0, 1});
    for (int step = 1; step <= 3; ++step) {
        const uint64_t seen = unit->WorldVersion();
        EXPECT_EQ(unit->Position(), glm::vec3(1, 0, 10 * (step - 1))) << step;
        root->SetLocalPosition({0, 0, 10.0f * step});  // only the unit was read since
        EXPECT_NE(unit->WorldVersion(), seen) << step;
    }
    EXPECT_EQ(hand->Position(), glm::vec3(1, 1, 30));
    EXPECT_EQ(smoke->Position(), glm::vec3(1, 0, 31));
    // The hand was read: the next move reaches it, past the rig, though the smoke was not read
    // again.
    ExpectMoveSeen(hand, root, {0, 0, 40}, {1, 1, 40});
    EXPECT_EQ(smoke->Position(), glm::vec3(1, 0, 41));
    // A subtree read under one parent and moved to another follows the new one.
    Transform* other = SceneObject::Create("Other")->GetTransform();
    rig->SetParent(other, false);
    EXPECT_EQ(hand->Position(), glm::vec3(0, 1, 0));
    ExpectMoveSeen(hand, other, {5, 0, 0}, {5, 1, 0});
}
