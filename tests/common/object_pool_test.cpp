// The unit pool: take-out and give-back, the idle cap, lifetimes, and refilling after a reload.
#include <gtest/gtest.h>

#include <memory>

#include "common/object_info.h"
#include "common/object_pool_manager.h"
#include "engine/assets/assets.h"
#include "engine/assets/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

using namespace engine;
using namespace game;

namespace {

int g_enables = 0;
struct Counter : Behaviour {
    void OnEnable() override { ++g_enables; }
};

class ObjectPoolTest : public ::testing::Test {
protected:
    // The fixture root and the component names are in place before the pool gets its template, so
    // that P/Unit can be found and its components built. The play scene is loaded first, to give
    // the copies a scene to live in.
    void SetUp() override {
        log::SetQuiet(true);
        engine_ = std::make_unique<Engine>();
        Assets::AddRootFront(CROWDKEEP_TEST_DIR "/fixtures");
        ComponentRegistry::Register<Counter>("Counter");
        ComponentRegistry::Register<ObjectInfo>("ObjectInfo");
        SceneManager::RegisterBuilder("Play", [](Scene&) {});
        SceneManager::LoadScene("Play");
        engine_->Frame(1.0f / 60);
        pool_ = ObjectPoolManager::instance().CreateObjectPool<RolePool>("RolePool");
        pool_->templateObject = engine::TemplateRef("P/Unit");
        pool_->ResetMaxCount(300);
        g_enables = 0;
    }
    // The pool manager is one object for the whole process, so its pools are destroyed here, while
    // the engine that holds their units still exists. The asset roots are also process-wide and go
    // back to the two usual folders.
    void TearDown() override {
        ObjectPoolManager::instance().Destroy();
        engine_.reset();
        Assets::SetRoots({CROWDKEEP_ASSET_DIR, CROWDKEEP_GEN_ASSET_DIR});
        log::SetQuiet(false);
    }
    SceneObject* Take() {
        return ObjectPoolManager::instance().GetObject("RolePool", {1, 2, 3}, {0, 0, 0}, 0.0f);
    }
    void Give(SceneObject* o) { ObjectPoolManager::instance().RemoveObject("RolePool", o); }
    std::unique_ptr<Engine> engine_;
    RolePool* pool_ = nullptr;
};

TEST_F(ObjectPoolTest, TakeReusesIdleObjectsAndCapsTheIdleQueue) {
    SceneObject* a = Take();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_EQ(a->GetTransform()->Position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(a->GetComponent<ObjectInfo>()->poolName, "RolePool");
    Give(a);
    EXPECT_FALSE(a->ActiveSelf());
    Give(a);  // already idle: refused, kept once
    EXPECT_EQ(pool_->objQueue.size(), 1u);
    // This empties the idle queue again and leaves a in use, so the 302 units taken below are all
    // new copies.
    EXPECT_EQ(Take(), a) << "an idle object is reused rather than copied";

    std::vector<SceneObject*> taken;
    for (int i = 0; i < 302; ++i) taken.push_back(Take());
    // The cap of 300 is tested before a unit is added. The 301st return finds 300 idle, which is
    // not more than 300, and is kept. The next one finds 301 and is destroyed.
    for (int i = 0; i < 301; ++i) Give(taken[i]);
    EXPECT_EQ(pool_->objQueue.size(), 301u) << "the test is 'more than maxCount'";
    // A Ref turns false once its object is destroyed, where a plain pointer would dangle. The
    // frame after the return lets the destruction take place.
    Ref<SceneObject> last(taken[301]);
    Give(taken[301]);
    engine_->Frame(1.0f / 60);
    EXPECT_EQ(pool_->objQueue.size(), 301u);
    EXPECT_FALSE(last) << "the 302nd idle unit is destroyed";
}

TEST_F(ObjectPoolTest, LifetimeSendsTheObjectBackAndNegativeIsRefused) {
    EXPECT_EQ(ObjectPoolManager::instance().GetObject("RolePool", {}, {}, -1.0f), nullptr);
    EXPECT_EQ(ObjectPoolManager::instance().GetObject("NoPool", {}, {}, 0.0f), nullptr);
    SceneObject* o = ObjectPoolManager::instance().GetObject("RolePool", {}, {}, 2.5f);
    // 2.5 s is 150 frames at 60 per second. After 149 the unit must still be out, and after 151 it
    // must be back, which leaves a frame either way for rounding in the summed time.
    for (int i = 0; i < 149; ++i) engine_->Frame(1.0f / 60);
    EXPECT_TRUE(o->ActiveSelf());
    for (int i = 0; i < 2; ++i) engine_->Frame(1.0f / 60);
    EXPECT_FALSE(o->ActiveSelf());
    EXPECT_EQ(pool_->objQueue.size(), 1u);
}

TEST_F(ObjectPoolTest, IdleObjectsKilledByASceneReloadAreReplacedByFreshCopies) {
    SceneObject* a = Take();
    Give(a);
    SceneManager::ReloadActiveScene();
    engine_->Frame(1.0f / 60);
    ASSERT_EQ(pool_->objQueue.size(), 1u);
    // The reload destroys the unit but leaves its entry in the queue, so the queue's size alone
    // does not tell how many units can be reused.
    EXPECT_FALSE(pool_->objQueue.front()) << "the idle unit died with the old scene";
    // The scene set-up finds the pool again and sets its template and cap.
    EXPECT_EQ(ObjectPoolManager::instance().CreateObjectPool<RolePool>("RolePool"), pool_);
    // Take drops the dead entry and copies the template instead, which is why the queue ends up
    // empty.
    SceneObject* b = Take();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->ActiveInHierarchy());
    EXPECT_TRUE(pool_->objQueue.empty());
}

TEST_F(ObjectPoolTest, AFullQueueOfTheOldScenesDeadObjectsStillTakesNewOnes) {
    std::vector<SceneObject*> taken;
    for (int i = 0; i < 301; ++i) taken.push_back(Take());
    for (SceneObject* o : taken) Give(o);
    ASSERT_EQ(pool_->objQueue.size(), 301u);
    SceneManager::ReloadActiveScene();
    engine_->Frame(1.0f / 60);
    // The next scene's units come back: one taken from the pool (which used up a dead entry)
    // and one the scene placed itself, as a level places its crowd's first unit.
    Ref<SceneObject> fromPool(Take());
    // This unit never came out of the pool, yet Give accepts it, because the pool is named in the
    // call.
    Ref<SceneObject> placed(Instantiate(std::string_view("P/Unit")));
    Give(fromPool.Get());
    Give(placed.Get());
    engine_->Frame(1.0f / 60);
    EXPECT_TRUE(fromPool && placed) << "kept idle, not destroyed";
    // Dead entries must not count against the cap. Were they counted, Take would leave 300, the
    // first return would make 301 and the second would be destroyed. Only the two live units
    // remain.
    EXPECT_EQ(pool_->objQueue.size(), 2u);
}

}  // namespace
