// data — one "office" milestone of the HUD's unlock panel.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace game {

struct UnlockData {
    int id = 0;           // 1, 2, 3 ... without gaps: the panel steps from one id to the next
    std::string name;     // icon, loaded from "UI/office_icon/" + name
    int unlockLevel = 0;  // level number at which the milestone is reached
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UnlockData, id, name, unlockLevel)

}  // namespace game
