#include "crowd/role_group.h"

#include "common/object_pool_manager.h"
#include "crowd/crowd_formation.h"
#include "crowd/role_control.h"
#include "data/g.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/trace.h"
#include "game/level_control.h"

namespace game {

void RoleGroup::OnStart() {
    level = Owner()->GetComponentInParent<LevelControl>();
    roleGroup.clear();
    if (count > 0) {
        CreateUnits();
        return;
    }
    std::vector<RoleControl*> placed;
    Owner()->GetComponentsInChildren<RoleControl>(placed);
    if (placed.empty()) {
        engine::log::Warn("{}: the neutral group has no units: its count is {} and no unit is "
                          "placed under it",
                          engine::ObjectPath(*Owner()), count);
    }
    for (RoleControl* r : placed) AddNewMember(r, false);
}

void RoleGroup::CreateUnits() {
    // Each unit is placed against all before it, so a count typed wrong in a template (a
    // billion) would hold the level's load for ever.
    if (count > kMaxCount) {
        engine::log::Error("{}: a neutral group of {} units is more than a crowd shows; {} are made",
                           engine::ObjectPath(*Owner()), count, kMaxCount);
        count = kMaxCount;
    }
    const float r = range;
    const float spacing = r / (static_cast<float>(count) * 0.5f);
    // A group too crowded for its radius could never place its last units; after this many
    // draws a unit takes the last place drawn.
    constexpr int kMaxDraws = 200;
    std::vector<glm::vec3> placedAt;
    for (int n = 0; n < count; ++n) {
        glm::vec3 at(0.0f);
        for (int draw = 0; draw < kMaxDraws; ++draw) {
            const glm::vec2 c = engine::Random::InsideUnitCircle() * (r - 0.3f);
            at = GetTransform()->Position() + glm::vec3(c.x, 0.0f, c.y);
            at.y = 0.0f;
            bool free = true;
            for (const glm::vec3& p : placedAt) {
                if (CrowdFormation::DistanceXZ(p, at) < spacing) {
                    free = false;
                    break;
                }
            }
            if (free) break;
        }
        engine::SceneObject* o = ObjectPoolManager::instance().GetObject(std::string(G::ROLEPOOL),
                                                                         at, glm::vec3(0.0f), 0.0f);
        RoleControl* unit = o ? o->GetComponent<RoleControl>() : nullptr;
        if (!unit) {
            engine::log::Error("{}: RolePool gave no unit for the neutral group", Owner()->Name());
            return;
        }
        placedAt.push_back(at);
        AddNewMember(unit, false);
        unit->GetTransform()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

void RoleGroup::AddNewMember(RoleControl* member, bool) {
    if (!member) return;
    member->SetRole(roleMesh, roleMaterial);
    member->SetParent(this);
    // A pooled unit keeps the tag of its last side; a waiting unit must read as one of no side
    // for the join contact to find it.
    member->Owner()->SetTag("Role");
    roleGroup.emplace_back(member);
}

void RoleGroup::TraceJoin(GroupControlBase* group, int joined, int visibleBefore,
                          int hiddenBefore) {
    // A full crowd counts joiners in its reserve: the hidden counts show where they went.
    engine::Trace::Write("join", {{"joined", joined},
                                  {"visibleBefore", visibleBefore},
                                  {"visibleAfter", group->GetGroupCount()},
                                  {"hiddenBefore", hiddenBefore},
                                  {"hiddenAfter", group->HiddenCount()}});
}

void RoleGroup::GroupJoin(GroupControlBase* group) {
    if (isJoining || !group) return;
    isJoining = true;
    const int before = group->GetGroupCount();
    const int hiddenBefore = group->HiddenCount();
    int joined = 0;
    const auto members = roleGroup;
    for (const auto& m : members) {
        // Only units still waiting here: not those that joined, died or went back to the pool.
        if (m && m->roleType == RoleType::None && !m->isDie && m->parent == this &&
            m->Owner()->ActiveInHierarchy()) {
            group->AddNewMember(m.Get(), false);
            ++joined;
        }
    }
    isJoining = false;
    if (joined > 0) TraceJoin(group, joined, before, hiddenBefore);
}

}  // namespace game
