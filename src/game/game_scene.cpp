#include "game/game_scene.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "common/object_pool_manager.h"
#include "content/mutiple.h"
#include "crowd/player_group_control.h"
#include "crowd/role_group.h"
#include "data/g.h"
#include "engine/assets/assets.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/services/game_analytics.h"
#include "game/level_control.h"

namespace game {

GameScene* GameScene::instance = nullptr;

void GameScene::OnCreate() {
    if (!instance) instance = this;
}

void GameScene::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void GameScene::OnEnable() {
    InitObjPool();
}

void GameScene::InitObjPool() {
    auto* pool = ObjectPoolManager::instance().CreateObjectPool<RolePool>(std::string(G::ROLEPOOL));
    if (!pool) {
        engine::log::Error("the pool \"{}\" exists with another class", G::ROLEPOOL);
        return;
    }
    pool->templateObject = engine::TemplateRef("RolePrefabs/Role");
    pool->ResetMaxCount(300);
}

namespace {

bool HasTemplate(const MapData& m) {
    return !m.mapName.empty() && engine::Assets::LoadTemplate("Level/" + m.mapName) != nullptr;
}

}  // namespace

namespace {

// What a level cannot be played without, said when the template is built rather than found out
// by a crowd that never appears or never stops.
// The tags by which a unit sorts its contacts, and a template's own marks.
constexpr std::string_view kKnownTags[] = {
    "Player", "Enermy", "Role", "Multiple", "AddSpeed", "Equipment", "+90Collider",
    "-90Collider", "Target", "Trap", "Drop", "DropTrap", "Ground", "EnermyBoss", "OtherRole",
    "Wear", "Untagged"};

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The bounds of a collider in the ground plane overlap a disc there.
bool ReachesInto(const engine::Collider& c, const glm::vec3& centre, float radius) {
    const glm::vec3 lo = c.BoundsMin(), hi = c.BoundsMax();
    const float dx = std::max({lo.x - centre.x, 0.0f, centre.x - hi.x});
    const float dz = std::max({lo.z - centre.z, 0.0f, centre.z - hi.z});
    return dx * dx + dz * dz < radius * radius;
}

// Things placed where they cannot work, said when the level is built: a level designer would
// otherwise find out from a gate that never fires or a group that is never met.
void CheckPlacement(engine::SceneObject& level, const std::vector<engine::Collider*>& colliders,
                    const std::vector<engine::SceneObject*>& finishes,
                    const std::vector<Mutiple*>& gates) {
    for (size_t i = 1; i < finishes.size(); ++i) {
        engine::log::Warn("{}: a second finish marker besides {}; the first the crowd reaches ends "
                          "the level",
                          engine::ObjectPath(*finishes[i]), engine::ObjectPath(*finishes[0]));
    }
    const PlayerGroupControl* crowd = level.GetComponentInChildren<PlayerGroupControl>(true);
    if (!finishes.empty() && crowd) {
        // The crowd only runs forward: the finish it meets is the nearest one ahead of it.
        const float start = crowd->GetTransform()->Position().z;
        const engine::SceneObject* met = nullptr;
        for (const engine::SceneObject* f : finishes) {
            const float z = f->GetTransform()->Position().z;
            if (z > start && (!met || z < met->GetTransform()->Position().z)) met = f;
        }
        if (!met) {
            engine::log::Warn("{}: the finish marker (z {}) is not ahead of the crowd (z {}); the "
                              "crowd runs away from it",
                              engine::ObjectPath(*finishes[0]),
                              finishes[0]->GetTransform()->Position().z, start);
        } else {
            const float end = met->GetTransform()->Position().z;
            for (const Mutiple* g : gates) {
                const float z = g->GetTransform()->Position().z;
                if (z > end) {
                    engine::log::Warn("{}: the gate (z {}) is beyond the finish marker (z {}); "
                                      "the crowd never reaches it",
                                      engine::ObjectPath(*g->Owner()), z, end);
                }
            }
        }
    }
    // A neutral group standing in a trap or over a drop loses its units before the crowd comes,
    // and one standing on a weapon pickup takes it. (The kill box under a drop is left out: it
    // lies below the ground and reaches past the hole.)
    if (!engine::Physics::Exists()) return;
    engine::Physics::SyncTransforms();  // the bounds below are the colliders' as placed
    std::vector<RoleGroup*> groups;
    level.GetComponentsInChildren<RoleGroup>(groups, true);
    for (const RoleGroup* group : groups) {
        const glm::vec3 centre = group->GetTransform()->Position();
        for (const engine::Collider* c : colliders) {
            const engine::SceneObject* o = c->Owner();
            const char* reaches = nullptr;
            const char* then = nullptr;
            if (o->CompareTag("Trap")) {
                reaches = "into the trap";
                then = "its units die there before the crowd can reach them";
            } else if (o->CompareTag("Drop")) {
                reaches = "over the drop";
                then = "its units fall in before the crowd can reach them";
            } else if (o->CompareTag("Equipment")) {
                reaches = "onto the weapon pickup";
                then = "its units take it before the crowd can";
            }
            if (!reaches || !c->InWorld() || !ReachesInto(*c, centre, group->range)) continue;
            engine::log::Warn("{}: the neutral group (within {} of x {}, z {}) reaches {} {}; {}",
                              engine::ObjectPath(*group->Owner()), group->range, centre.x, centre.z,
                              reaches, engine::ObjectPath(*o), then);
        }
    }
}

// Returns false when the level cannot be played at all.
bool CheckLevel(engine::SceneObject& level, const std::string& mapName) {
    bool playable = true;
    if (!level.GetComponentInChildren<PlayerGroupControl>(true)) {
        engine::log::Error(
            "Level/{}: the template has no PlayerGroupControl; there is no crowd to play", mapName);
        playable = false;
    }
    // A tag that differs from a known one only in case matches nothing: the object is inert.
    std::vector<engine::Transform*> all;
    level.GetComponentsInChildren<engine::Transform>(all, true);
    for (engine::Transform* t : all) {
        const std::string& tag = t->Owner()->Tag();
        for (std::string_view known : kKnownTags) {
            if (tag != known && SameLetters(tag, known)) {
                engine::log::Warn("{}: the tag \"{}\" is not \"{}\"; nothing reacts to it",
                                  engine::ObjectPath(*t->Owner()), tag, known);
            }
        }
    }
    std::vector<Mutiple*> gates;
    level.GetComponentsInChildren<Mutiple>(gates, true);
    for (Mutiple* g : gates) {
        if (!g->Owner()->GetComponentInChildren<engine::Collider>(true)) {
            engine::log::Warn("{}: the gate has no collider; the crowd passes through it",
                              engine::ObjectPath(*g->Owner()));
        }
    }
    std::vector<engine::Collider*> colliders;
    level.GetComponentsInChildren<engine::Collider>(colliders, true);
    // The finish markers: objects with a collider tagged "Target", each once.
    std::vector<engine::SceneObject*> finishes;
    for (engine::Collider* c : colliders) {
        engine::SceneObject* o = c->Owner();
        const bool known = std::find(finishes.begin(), finishes.end(), o) != finishes.end();
        if (o->CompareTag("Target") && !known) finishes.push_back(o);
    }
    if (finishes.empty()) {
        engine::log::Error(
            "Level/{}: the template has no finish marker (a collider tagged \"Target\"); the level "
            "cannot end",
            mapName);
    }
    CheckPlacement(level, colliders, finishes, gates);
    return playable;
}

}  // namespace

void GameScene::CreateScene(int dataID) {
    const GameData& gd = G::dc.gd;
    const MapData* map = gd.FindMap(dataID);
    if (!map) {
        engine::log::Error("game_data: map {} is not configured", dataID);
    } else if (!HasTemplate(*map)) {
        engine::log::Error(
            "game_data: map {} names the level template \"Level/{}\", which is missing or "
            "cannot be read",
            dataID, map->mapName);
        map = nullptr;
    }
    if (!map) {
        // Keep the player playing: the lowest map id whose template exists.
        const MapData* best = nullptr;
        for (const auto& [id, m] : gd.mapDict) {
            if ((!best || id < best->id) && HasTemplate(m)) best = &m;
        }
        map = best;
        if (map) engine::log::Error("playing map {} (\"{}\") instead", map->id, map->mapName);
    }
    if (!map) {
        engine::log::Error("no level template can be built; the play scene stays empty");
        // Nothing could ever be played: end the run as failed rather than show an empty road.
        if (engine::Engine::Exists()) engine::Engine::Get().Fail();
        return;
    }
    currentMapData = *map;
    engine::SceneObject* level =
        engine::Instantiate("Level/" + currentMapData.mapName, GetTransform());
    if (!level) return;
    const bool playable = CheckLevel(*level, currentMapData.mapName);
    if (!playable && engine::Engine::Exists()) engine::Engine::Get().Fail();
    currrentLevel = level->GetComponentInChildren<LevelControl>(true);
    if (currrentLevel) {
        currrentLevel->InitMapData(currentMapData);
    } else {
        engine::log::Error("Level/{}: the template has no LevelControl", currentMapData.mapName);
    }
    // A level that cannot be played never starts: it must not count among the started ones.
    if (playable) {
        engine::GameAnalytics().ProgressionEvent(engine::ProgressionStatus::Start,
                                                 "Level_" + currentMapData.mapName);
    }
}

PlayerGroupControl* GameScene::GetPlayer() const {
    return Owner()->GetComponentInChildren<PlayerGroupControl>(true);
}

void GameScene::GameStart() {
    if (currrentLevel) currrentLevel->GameStart();
}

void GameScene::UpdateUpgradeMessgage() {
    if (currrentLevel) currrentLevel->UpdatePlayerGroup();
}

void GameScene::UpdataBossBloodValueShow(bool isShow) {
    if (currrentLevel) currrentLevel->UpdateBossValue(isShow);
}

void GameScene::AddRole() {
    if (currrentLevel) currrentLevel->AddRole();
}

}  // namespace game
