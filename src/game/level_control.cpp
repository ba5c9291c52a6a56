/*
 * Deals a map's gate values to the multiplier gates below the level's object, then takes the level
 * from its start to the finish marker or to defeat. The crowd is found in OnCreate, and later
 * steps pass over their crowd work when there is none. InitMapData belongs after OnCreate, because
 * the gate spacing check reads the crowd's speed and interval. Defeat sets its flags at once and
 * reaches ShowResult_ one second later, where the final count is taken before the crowd component
 * is disabled.
 */
#include "game/level_control.h"

#include <algorithm>

#include <spdlog/fmt/fmt.h>

#include "content/mutiple.h"
#include "crowd/player_group_control.h"
#include "crowd/role_control.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/trace.h"

namespace game {

void LevelControl::OnCreate() {
    player = Owner()->GetComponentInChildren<PlayerGroupControl>(true);
}

void LevelControl::OnStart() {
    // This class leaves the 1 in place until RecordFightCount stores the crowd's count.
    finalPlayerCount = 1;
    if (celebrate) celebrate->SetActive(false);
}

void LevelControl::InitMapData(const MapData& map) {
    // Name and id are stored before the gates are filled, because InitMultipleDoor builds its
    // error texts from them.
    mapName_ = map.mapName;
    mapId_ = map.id;
    InitMultipleDoor(map.multipleDoors);
    // TODO(enemies): InitEnemyGroupCount(map.enermyGroups) and the spawning routine.
}

void LevelControl::InitMultipleDoor(const std::vector<int>& multipleDoors) {
    std::vector<Mutiple*> gates;
    Owner()->GetComponentsInChildren<Mutiple>(gates, true);
    const std::string where = mapName_.empty() ? Owner()->Name() : "Level/" + mapName_;
    // Only the pairs both lists have are dealt. With 5 gates and 3 values n is 3: gates 0 to 2
    // take values, and gates 3 and 4 keep their own.
    const size_t n = std::min(gates.size(), multipleDoors.size());
    if (gates.size() != multipleDoors.size()) {
        // The game's own line, then what does not match for whoever fixes the data.
        engine::log::Error("当前关卡翻倍门数据错误！！！！");
        std::string rest;
        // n is the shorter length, so at most one of these two loops adds text, about either the
        // spare gates or the spare values.
        for (size_t i = n; i < gates.size(); ++i) {
            rest += fmt::format("{}{} keeps its own x{}", rest.empty() ? "" : ", ",
                                gates[i]->Owner()->Name(), gates[i]->mutiple);
        }
        for (size_t i = n; i < multipleDoors.size(); ++i) {
            rest += fmt::format("{}x{} is not used", rest.empty() ? "" : ", ", multipleDoors[i]);
        }
        // An id of 0 covers a direct call to InitMultipleDoor without a map record, where there is
        // no id to name.
        const std::string from =
            mapId_ != 0 ? fmt::format("map {}'s multipleDoors gives", mapId_) : "its map gives";
        engine::log::Error("{}: the level has {} multiplier gates but {} {} values; {}", where,
                           gates.size(), from, multipleDoors.size(), rest);
    }
    for (size_t i = 0; i < n; ++i) gates[i]->IninDoor(multipleDoors[i]);
    // A gate the map gives nothing shows what it does, not the template's placeholder text.
    for (size_t i = n; i < gates.size(); ++i) gates[i]->IninDoor(gates[i]->mutiple);
    // The values are dealt in the template's order; the crowd meets the gates in track order.
    for (size_t i = 1; i < gates.size(); ++i) {
        // Neighbours in template order are compared by z. A negative step is an order error; an
        // equal z falls through to the spacing check with a gap of 0.
        const float before = gates[i - 1]->GetTransform()->Position().z;
        const float at = gates[i]->GetTransform()->Position().z;
        if (at < before) {
            engine::log::Error(
                "{}: {} (z {}) comes after {} (z {}) in the template but before it on the track; "
                "the map's values go to the gates in the template's order",
                where, gates[i]->Owner()->Name(), at, gates[i - 1]->Owner()->Name(), before);
        } else if (player && at - before < player->moveSpeedForward * player->intervalMutiple) {
            // After a gate the crowd takes no other for a while: one met sooner is run through.
            engine::log::Warn(
                "{}: {} (z {}) is only {} after {} (z {}); the crowd takes one gate in {} s, about "
                "{} units at its speed, so it may run through this one",
                where, gates[i]->Owner()->Name(), at, at - before, gates[i - 1]->Owner()->Name(),
                before, player->intervalMutiple,
                player->moveSpeedForward * player->intervalMutiple);
        }
    }
}

void LevelControl::StartFinallyShow() {
    // The counts are traced before TargetShow runs, so they are those of the crowd as it arrived.
    engine::Trace::Write("finish", {{"visible", player ? player->GetGroupCount() : 0},
                                    {"hidden", player ? player->currentHideRoles : 0}});
    if (player) {
        player->TargetShow();
        // Without a boss to charge, the units stand where they are.
        for (const auto& m : player->roleGroup) {
            if (m) m->StopMove();
        }
    }
}

void LevelControl::JudeJugeVictoryOrDefeat() {
    // isShowResult lets repeated calls through only once, so a single ShowResult_ is scheduled
    // even if this is asked again during the one second wait.
    if (isShowResult || !player || player->GetGroupCount() > 0) return;
    isSuccess = false;
    isShowResult = true;
    player->ShowFail();
    engine::Trace::Write("defeat", {});
    Invoke("ShowResult_", 1.0f, [this] { ShowResult_(); });
}

void LevelControl::ShowResult_() {
    // The count is read while the crowd component is still enabled. If RecordFightCount already
    // ran, its earlier number stands.
    RecordFightCount();
    if (player) player->SetEnabled(false);
}

void LevelControl::GameStart() {
    if (player) player->GameStart();
}

void LevelControl::RecordFightCount() {
    // The first recorded count wins. Without a crowd the flag stays clear, so a later call can
    // still record.
    if (isRecordFinalCount || !player) return;
    isRecordFinalCount = true;
    finalPlayerCount = player->GetGroupCount();
}

void LevelControl::UpdatePlayerGroup() {
    if (player) player->UpdateGroupByUI();
}

void LevelControl::UpdateBossValue(bool) {}

void LevelControl::AddRole() {}

}  // namespace game
