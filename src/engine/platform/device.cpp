/*
 * Answers questions about the host from a few system sources: the DMI file and uname() for the
 * model, environment variables for the region. The model is read once and kept, while the region
 * is worked out again on each call. The package identifier is the one value callers can change;
 * device type and reachability are constants.
 */
#include "engine/platform/device.h"

#include <spdlog/spdlog.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>

namespace engine {
namespace {

std::string& PackageId() {
    static std::string id(Device::kDefaultPackageIdentifier);
    return id;
}

std::string Trim(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string ReadModel() {
    std::ifstream in("/sys/devices/virtual/dmi/id/product_name");
    std::string line;
    if (in && std::getline(in, line)) {
        line = Trim(line);
        // A blank product name trims to nothing and falls through to uname().
        if (!line.empty()) return line;
    }
    utsname u{};
    if (uname(&u) == 0) return std::string(u.sysname) + " " + u.machine;
    return "Unknown";
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

DeviceType Device::Type() {
    return DeviceType::Desktop;
}

const std::string& Device::Model() {
    static const std::string model = ReadModel();
    return model;
}

std::string Device::RegionFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const auto end = locale.find_first_of(".@");
    const std::string_view name = locale.substr(0, end);
    const auto sep = name.find('_');
    if (sep == std::string_view::npos) return "";
    const std::string_view territory = name.substr(sep + 1);
    if (territory.size() != 2 || !IsAsciiLetter(territory[0]) || !IsAsciiLetter(territory[1])) {
        return "";
    }
    std::string region(territory);
    // Clearing bit 0x20 turns 'u' (0x75) into 'U' (0x55); this holds only for letters, which the
    // check above ensures.
    for (char& c : region) c = static_cast<char>(c & ~0x20);  // ASCII upper case
    return region;
}

std::string Device::RegionCode() {
    // POSIX precedence: the first variable that is set and not empty decides the locale.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || value[0] == '\0') continue;
        std::string region = RegionFromLocale(value);
        // A set variable ends the search even without a region: LC_ALL=C with LANG=de_DE.UTF-8
        // gives the fallback, not DE.
        return region.empty() ? std::string(kFallbackRegion) : region;
    }
    return std::string(kFallbackRegion);
}

Reachability Device::InternetReachability() {
    return Reachability::ViaLocalAreaNetwork;
}

const std::string& Device::PackageIdentifier() {
    // Callers get a reference to the stored string, so a later SetPackageIdentifier() changes what
    // they see through it.
    return PackageId();
}

void Device::SetPackageIdentifier(std::string_view identifier) {
    if (identifier.empty()) {
        spdlog::error("Empty package identifier refused; keeping {}", PackageId());
        return;
    }
    PackageId() = identifier;
}

}  // namespace engine
