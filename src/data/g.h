// data — the static holder of the one item store, the names of the shared stored keys, and
// small helpers every subsystem uses (gold display, time display, ground distance, clock).
#pragma once

#include <spdlog/fmt/fmt.h>

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_center.h"
#include "engine/core/log.h"

namespace game {

class G {
  public:
    G() = delete;

    // The one item store of the process; lives across scene loads.
    static inline DataCenter dc;

    // Stored-key names (the preference keys other subsystems share) and one duration.
    static constexpr std::string_view AUDIO = "Audio";
    static constexpr std::string_view HAPTICS = "Haptics";
    static constexpr std::string_view MONEY = "Money";
    static constexpr std::string_view LEVEL = "Level";
    static constexpr std::string_view DATA_CENTER = "data_center";
    static constexpr float FLY_COINS_DURATION = 0.5f;  // seconds of the coin flight
    static constexpr std::string_view FIRST_LOGIN_TIME = "first_login_time";
    static constexpr std::string_view LOGIN_TIME = "login_time";
    static constexpr std::string_view EXIT_TIME = "exit_time";  // named, never written or read
    static constexpr std::string_view ROLEPOOL = "RolePool";    // the unit pool's name
    static constexpr std::string_view UPGRADE_ROLECOUNT_LEVEL = "upgrade_roleCount_level";
    static constexpr std::string_view UPGRADE_ROLEATTACK_LEVEL = "upgrade_roleAttack_level";
    static constexpr std::string_view UPGRADE_OFFLINEEARNING_LEVEL = "upgrade_offlineEarning_level";
    static constexpr std::string_view OFFLINE_TIMESTAMP = "offline_timestamp";
    static constexpr std::string_view LASTLEVERECORD = "last_level_record";
    static constexpr std::string_view UNLOCKRECORD = "unlock_record";
    static constexpr std::string_view UNLOCKCOUNT = "unlock_count";
    static constexpr std::string_view SKIN = "unlock_skin";

    // Short gold display: "1000", "1.50K", "25.0K", "250K", "2.5M", "2.1B"; negative amounts
    // and amounts up to 1000 as plain integers. The quotient is a 32-bit float shown with the
    // pattern's decimals, halves rounded away from zero on its 7 significant digits (1005 ->
    // "1.01K", 1125 -> "1.13K").
    static std::string FormatNum(int num);
    // Whole seconds as "MM:SS" (minutes not capped: 3600 -> "60:00"; each part at least two
    // digits, a negative part keeps its sign: -5 -> "00:-05").
    static std::string FormatTime(int num);

    // True when a uniform draw from [0, 1] (both ends included) exceeds 1 - probability.
    static bool Guess(float probability);
    // The [0, 1] draw Guess uses: engine::Random::Value() (seedable) unless replaced; tests
    // script it. Null restores the engine's source.
    static void SetRandom01(std::function<float()> source);

    // "name: [ 1 2 3 ]" ("[ 1 2 3 ]" for an empty name); DebugArray logs it as a
    // development-build line.
    template <class T>
    static std::string DebugArrayText(const std::vector<T>& arr, std::string_view arrName);
    template <class T>
    static void DebugArray(const std::vector<T>& arr, std::string_view arrName);

    // Distance on the ground plane; height ignored.
    static float PointXZDistance(const glm::vec3& point1, const glm::vec3& point2);
    // Milliseconds since 1970-01-01 00:00 UTC, rounded to the nearest millisecond.
    static int64_t GetTimeStamp();
};

template <class T>
std::string G::DebugArrayText(const std::vector<T>& arr, std::string_view arrName) {
    std::string out;
    if (!arrName.empty()) {
        out += arrName;
        out += ": ";
    }
    out += "[ ";
    for (const T& e : arr) {
        out += fmt::format("{}", e);
        out += ' ';
    }
    out += ']';
    return out;
}

template <class T>
void G::DebugArray(const std::vector<T>& arr, std::string_view arrName) {
    engine::log::Dev("{}", DebugArrayText(arr, arrName));
}

}  // namespace game
