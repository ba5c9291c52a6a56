// A unit's side. When a unit joins a side its tag becomes the side's name; a unit of no side
// carries the template's tag "Role".
#pragma once

#include <cstdint>
#include <string_view>

namespace game {

enum class RoleType : int32_t { None = 0, Player = 1, Enermy = 2 };

inline std::string_view ToString(RoleType t) {
    switch (t) {
        case RoleType::Player:
            return "Player";
        case RoleType::Enermy:
            return "Enermy";
        case RoleType::None:
            break;
    }
    return "None";
}

}  // namespace game
