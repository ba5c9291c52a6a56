// data — one level of the campaign: its number and the map it plays.
#pragma once

#include <nlohmann/json.hpp>

namespace game {

struct LevelData {
    int id = 0;     // level number, 1-based; equals the entry's position + 1
    int mapId = 0;  // the MapData it plays; negative: a random replay map each time it loads
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LevelData, id, mapId)

}  // namespace game
