// A running play-scene stand-in: engine, physics and tweens, the unit pool on the fixture unit
// template, and a level with a crowd whose starting size the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/object_pool_manager.h"
#include "crowd/player_group_control.h"
#include "crowd/role_control.h"
#include "data/g.h"
#include "engine/assets/assets.h"
#include "engine/assets/engine_components.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/tween_system.h"
#include "game/level_control.h"
#include "game/register_game.h"


namespace crowdtest {

class CrowdFixture : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    // The fixed seed and screen size make random choices and screen-based distances the same on
    // each run. The engine is made before physics and tweens, and component types are registered
    // before any template is instantiated.
    void SetUp() override {
        engine::log::SetQuiet(true);
        engine::Random::Seed(11);
        engine::Screen::SetSize(540, 960);
        engine_ = std::make_unique<engine::Engine>();
        physics_ = std::make_unique<engine::Physics>();
        tweens_ = std::make_unique<engine::TweenSystem>();
        engine::Assets::AddRootFront(CROWDKEEP_TEST_DIR "/fixtures");
        engine::RegisterEngineComponents();
        game::RegisterGameComponents();
        game::ApplyLayerCollisions();
        engine::SceneManager::RegisterBuilder("Play", [](engine::Scene&) {});
        engine::SceneManager::LoadScene("Play");
        engine_->Frame(kFrame);
        auto* pool = game::ObjectPoolManager::instance().CreateObjectPool<game::RolePool>(
            std::string(game::G::ROLEPOOL));
        pool->templateObject = engine::TemplateRef("RolePrefabs/Role");
        pool->ResetMaxCount(300);
        // Discards the asset errors gathered during set-up, so that a test which takes them later
        // sees its own.
        engine::Assets::TakeErrors();
    }

    // The pool is emptied while its units' engine still exists, then tweens, physics and engine go
    // in the reverse of the order they were made. Preferences, asset roots, the asset cache and
    // the time scale outlive the engine, so they are put back for the next test. The cache is
    // cleared after the roots change, so no fixture asset stays in it.
    void TearDown() override {
        game::ObjectPoolManager::instance().Destroy();
        tweens_.reset();
        physics_.reset();
        engine_.reset();
        engine::Prefs::DeleteAll();
        engine::Assets::SetRoots({CROWDKEEP_ASSET_DIR, CROWDKEEP_GEN_ASSET_DIR});
        engine::Assets::ClearCache();
        engine::Time::SetScale(1.0f);
        engine::log::SetQuiet(false);
    }

    // Builds the fixture level with a crowd that starts with `startCount` units and runs its
    // set-up frame.
    game::PlayerGroupControl* MakeCrowd(int startCount, const char* level = "T/Level") {
        game::UpgradeData& up = game::G::dc.gd.upgradeData;
        // Each table is cut to a single row for level 1, so the crowd's size and attack do not
        // depend on the game's real data. This must come before the level is instantiated, because
        // the crowd takes its starting size during set-up.
        up.upgradeCountLevels = {{1, startCount, 0}};
        up.upgradeAttackLevels = {{1, 1.0f, 0}};
        level_ = engine::Instantiate(std::string_view(level));
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_NE(level_, nullptr);
        Frames(1);
        auto* crowd = level_->GetComponentInChildren<game::PlayerGroupControl>();
        EXPECT_NE(crowd, nullptr);
        return crowd;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Frame(kFrame);
    }
    // Adding a half rounds to the nearest frame. 3 s gives 180 frames, even if the division comes
    // out slightly under 180 and would otherwise be cut to 179.
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    // A static trigger box with a tag, centred at a world position.
    engine::BoxCollider* Box(const std::string& tag, glm::vec3 at, glm::vec3 size,
                             bool trigger = true) {
        // The tag also serves as the object's name. The object belongs to the scene, so the caller
        // must not delete the returned collider.
        engine::SceneObject* o = engine::SceneObject::Create(tag);
        o->SetTag(tag);
        o->GetTransform()->SetPosition(at);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return box;
    }

    // Counts the units that are really in play, which can be fewer than roleGroup holds: an entry
    // may be empty, switched off or already dying. The empty check comes first because the others
    // read through the entry.
    static int ActiveMembers(game::PlayerGroupControl* crowd) {
        int n = 0;
        for (const auto& m : crowd->roleGroup) {
            if (m && m->Owner()->ActiveInHierarchy() && !m->isDie) ++n;
        }
        return n;
    }

    // Members are destroyed in reverse order of declaration, so keeping the engine first makes it
    // outlive physics and tweens even without TearDown.
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::Physics> physics_;
    std::unique_ptr<engine::TweenSystem> tweens_;
    // Set by MakeCrowd and null until then. The scene owns the level, so this pointer is good only
    // while that scene stays loaded.
    engine::SceneObject* level_ = nullptr;
};

}  // namespace crowdtest
