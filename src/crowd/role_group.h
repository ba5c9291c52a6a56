// A neutral group: units of no side waiting in the level. A running player unit that touches
// one of them brings the whole group into its crowd. The group either takes the units placed
// under it in the template (count 0) or makes `count` units from the pool inside its radius.
#pragma once

#include <string>
#include <vector>

#include "crowd/group_control_base.h"
#include "engine/core/object.h"

namespace engine {
class Mesh;
struct Material;
}  // namespace engine

namespace game {

class LevelControl;

class RoleGroup : public GroupControlBase {
  public:
    // A crowd shows at most this many units; a bigger group from a level's data is cut to it.
    static constexpr int kMaxCount = 300;

    const engine::Mesh* roleMesh = nullptr;
    const engine::Material* roleMaterial = nullptr;
    float range = 2.0f;
    int count = 0;
    bool isJoining = false;
    std::vector<engine::Ref<RoleControl>> groubMembers;
    std::vector<engine::Ref<RoleControl>> roleGroup;
    engine::Ref<LevelControl> level;

    void OnStart() override;

    void AddNewMember(RoleControl* member, bool isInit) override;
    // Hands every member still of no side over to `group`.
    void GroupJoin(GroupControlBase* group) override;
    // The trace line of neutral units joining `group` (a whole group, or a lone unit), with the
    // counts taken before they joined.
    static void TraceJoin(GroupControlBase* group, int joined, int visibleBefore,
                          int hiddenBefore);

  private:
    void CreateUnits();
};

}  // namespace game
