// data — one map: which level template to build and the numbers handed to its gates and crowds.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace game {

struct MapData {
    int id = 0;
    // Template path is "Level/" + mapName; the analytics start event is "Level_" + mapName.
    std::string mapName;
    // One multiplier per gate, in the order the gates stand among the template's descendants.
    std::vector<int> multipleDoors;
    // One unit count per enemy crowd, in the same descendant order.
    std::vector<int> enermyGroups;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(MapData, id, mapName, multipleDoors, enermyGroups)

}  // namespace game
