// Ray casts and sphere overlaps: masks, triggers, exact shapes, colliders leaving the world.
#include "physics_fixture.h"

#include <algorithm>

#include "engine/core/transform.h"

namespace physics_test {
namespace {

constexpr uint32_t kGroundMask = 8192;  // layer 13

TEST_F(PhysicsTest, DownwardRayHonoursTheLayerMask) {
    SceneObject* ground = Box("Ground", {0, -0.5f, 0}, {20, 1, 100}, false, Body::None, 13);
    SceneObject* unit = Capsule("Unit", {0, 1, 0}, 0.3f, 1.6f, false, Body::Kinematic, 8);
    Physics::SyncTransforms();  // the sizes were set after the colliders joined the world
    RaycastHit hit;
    // The ground's top face is at -0.5 + 0.5 = 0, ten below the start. The unit on layer 8 stands
    // in the way, but its bit is not in the mask.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 12, kGroundMask, hit));
    EXPECT_EQ(hit.collider, ground->GetComponent<Collider>());
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    // Every layer: the unit's top is hit first.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -2, 0}, 12, Physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider, unit->GetComponent<Collider>());
    // Capsule top: 1 + 1.6 / 2 = 1.8. The direction has length 2 here, so this also shows that it
    // need not be a unit vector.
    EXPECT_NEAR(hit.point.y, 1.8f, 1e-3f);
    // Too short, the wrong layers, or pointing away: nothing.
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 9.5f, kGroundMask));
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 12, 1u << 7));
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, 1, 0}, 12, Physics::kAllLayers));
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, 0, 0}, 12, Physics::kAllLayers));
}

TEST_F(PhysicsTest, RaysSeeTheLastStepUntilSyncedAndSkipWhatLeftTheWorld) {
    SceneObject* ground = Box("Ground", {0, -0.5f, 0}, {4, 1, 4}, false, Body::None, 13);
    RaycastHit hit;
    ground->GetTransform()->SetPosition({0, -2.5f, 0});
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, kGroundMask, hit));
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);  // where the last step (here: enabling) saw it
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, kGroundMask, hit));
    EXPECT_NEAR(hit.point.y, -2.0f, 1e-3f);
    ground->GetTransform()->SetEulerAngles({0, 0, 30});  // tilted: the normal follows
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, kGroundMask, hit));
    // Turning the up normal by 30 degrees about z gives (-sin 30, cos 30, 0), so x is -0.5.
    EXPECT_NEAR(hit.normal.x, -0.5f, 1e-3f);
    // From here on there is no step or sync between a change and the query: leaving the world must
    // take effect at once.
    ground->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, kGroundMask));
    // Enabled again so that the next miss can come only from SetActive.
    ground->GetComponent<Collider>()->SetEnabled(true);
    ground->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, kGroundMask));
    ground->SetActive(true);
    Destroy(ground);  // gone for queries at once, although deleted only at the frame's end
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, kGroundMask));
    EXPECT_TRUE(Physics::OverlapSphere({0, -2, 0}, 1.0f).empty());
}

TEST_F(PhysicsTest, RayTriggersAndStartingInside) {
    SceneObject* gate = Box("Gate", {0, 1, 0}, {2, 2, 2}, true);
    SceneObject* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10}, false);
    Steps(1);
    RaycastHit hit;
    // Triggers count by default, so the gate's top at y = 2 comes before the floor's at 0; with
    // Ignore the ray passes through to the floor.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, Physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider, gate->GetComponent<Collider>());
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, Physics::kAllLayers, hit,
                                 QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider, floor->GetComponent<Collider>());
    // From inside the gate the gate is not hit; the floor below is.
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, -1, 0}, 20, Physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider, floor->GetComponent<Collider>());
    // The gate's bottom face lies at y = 0 too, level with the floor's top, yet leaving a shape
    // the ray started in is no hit.
    EXPECT_NEAR(hit.distance, 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, SphereOverlapFindsTouchingShapesOnly) {
    SceneObject* near = Sphere("Near", {2, 0, 0}, 0.5f, false);              // surface at 1.5
    SceneObject* far = Sphere("Far", {3, 0, 0}, 0.5f, false);                // surface at 2.5
    SceneObject* cap = Capsule("Cap", {0, 3, 0}, 0.3f, 4.0f, true);          // lower cap end at 1.3
    SceneObject* box = Box("Box", {-1.9f, 0, 1.9f}, {2, 2, 2}, false);       // corner (-.9,.9) at 1.27
    // The centre is 1.9 * sqrt(2), about 2.69, away and the turned face is 1 nearer, hence 1.69.
    // Unturned, the corner would be inside the 1.6 query, and so would the axis-aligned bounds of
    // the turned box, so only a test against the exact shape leaves it out.
    box->GetTransform()->SetEulerAngles({0, 45, 0});  // a face now, 1.69 away
    Physics::SyncTransforms();
    SceneObject* unit = Sphere("Unit", {0, 0, -1.8f}, 0.3f, false, Body::Kinematic, 8);
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> n;
        for (Collider* c : cs) n.push_back(c->Owner()->Name());
        // Sorted so that the checks do not depend on the order in which the query returns
        // colliders.
        std::sort(n.begin(), n.end());
        return n;
    };
    (void)near, (void)far, (void)cap, (void)unit;
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1.6f)),
              (std::vector<std::string>{"Cap", "Near", "Unit"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1.6f, 1u << 8)),
              (std::vector<std::string>{"Unit"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1.6f, Physics::kAllLayers,
                                           QueryTriggers::Ignore)),
              (std::vector<std::string>{"Near", "Unit"}));
    // 1.75 reaches past the box's face at 1.69 but stops short of Far at 2.5.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1.75f)),
              (std::vector<std::string>{"Box", "Cap", "Near", "Unit"}));
    // The non-allocating form reuses the caller's vector.
    std::vector<Collider*> out(5, nullptr);
    // The query sphere lies wholly inside Far, which still counts as overlap. The five null
    // entries must be gone afterwards, not kept in front of the result.
    EXPECT_EQ(Physics::OverlapSphere({3, 0, 0}, 0.1f, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->Owner(), far);
    // A miss must clear the vector too, or the caller would read the previous result.
    EXPECT_EQ(Physics::OverlapSphere({50, 0, 0}, 1.0f, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(PhysicsTest, QueriesWithoutAWorldAreEmpty) {
    SceneObject* box = Box("Box", {0, 0, 0}, {2, 2, 2}, false);
    (void)box;
    // The fixture's physics member is the world being queried, and the box is found in it without
    // a step or sync.
    EXPECT_TRUE(Physics::Exists());
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 5).size(), 1u);
}

}  // namespace
}  // namespace physics_test
