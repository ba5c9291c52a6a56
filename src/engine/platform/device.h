// engine/platform — facts about the device the game runs on.
//
// Read by analytics (device category, region, package identifier) and by connectivity events.
// Screen size lives with the window, not here. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace engine {

enum class DeviceType { Unknown, Handheld, Console, Desktop };

// Whether the internet can be reached, and how.
enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

class Device {
public:
    static constexpr std::string_view kDefaultPackageIdentifier = "com.crowdkeep.game";
    // Used when the locale names no region (the "C" locale, or a numeric UN M.49 area).
    static constexpr std::string_view kFallbackRegion = "US";

    static DeviceType Type();  // Desktop on this build
    // The hardware model: the DMI product name when the system reports one, else the kernel and
    // machine ("Linux x86_64"). Never empty.
    static const std::string& Model();
    // Two-letter ISO 3166 region of the user's locale (LC_ALL, then LC_MESSAGES, then LANG),
    // upper case; kFallbackRegion when none names one.
    static std::string RegionCode();
    // The region part of a POSIX locale name ("en_US.UTF-8@euro" -> "US"); "" when it has none.
    static std::string RegionFromLocale(std::string_view locale);
    // A desktop has no carrier network and no cheap way to know it is offline: reported as
    // reachable over the local network, and the services cope with failed requests.
    static Reachability InternetReachability();

    // The application's package identifier: a product setting, kDefaultPackageIdentifier until
    // one is set. An empty identifier is refused (logged) and the previous one kept.
    static const std::string& PackageIdentifier();
    static void SetPackageIdentifier(std::string_view identifier);
};

}  // namespace engine
