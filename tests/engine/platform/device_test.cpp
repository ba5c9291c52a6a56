/*
 * Checks how engine::Device works out a region and what it reports on a desktop. The region is
 * first parsed from bare locale names, then looked up through the environment with its order of
 * precedence and fallback. Environment variables and the package identifier are process-wide, so
 * each test that changes them puts them back at its end.
 */
#include "engine/platform/device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using engine::Device;

// The region is what follows the underscore, up to a dot or an at sign, in upper case. It counts
// only as exactly two letters, so es_419, en_USA and x_1a give an empty string.
TEST(DeviceTest, RegionComesFromTheLocaleName) {
    const struct {
        const char* locale;
        const char* region;
    } cases[] = {
        {"en_US.UTF-8", "US"},
        {"de_DE", "DE"},
        {"fr_fr.utf8", "FR"},
        {"ca_ES@valencia", "ES"},
        {"sr_RS.UTF-8@latin", "RS"},
        {"es_419", ""},
        {"C", ""},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"", ""},
        {"en", ""},
        {"en_USA", ""},
        {"en_", ""},
        {"x_1a", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Device::RegionFromLocale(c.locale), c.region) << c.locale;
}

TEST(DeviceTest, RegionCodeFollowsLocalePrecedence) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // An empty optional marks a variable that was unset, which must be unset again and not set to
    // an empty string.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    }

    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_MESSAGES", "pt_BR.UTF-8", 1);
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(Device::RegionCode(), "JP");
    setenv("LC_ALL", "", 1);  // empty means unset
    EXPECT_EQ(Device::RegionCode(), "BR");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(Device::RegionCode(), "DE");
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(Device::RegionCode(), Device::kFallbackRegion);

    for (int i = 0; i < 3; ++i) {
        saved[i] ? setenv(names[i], saved[i]->c_str(), 1) : unsetenv(names[i]);
    }
}

TEST(DeviceTest, DesktopFactsAndPackageIdentifier) {
    EXPECT_EQ(Device::Type(), engine::DeviceType::Desktop);
    EXPECT_FALSE(Device::Model().empty());
    EXPECT_EQ(Device::InternetReachability(), engine::Reachability::ViaLocalAreaNetwork);

    EXPECT_EQ(Device::PackageIdentifier(), "com.crowdkeep.game");
    Device::SetPackageIdentifier("com.example.other");
    EXPECT_EQ(Device::PackageIdentifier(), "com.example.other");
    // An empty identifier is ignored and the previous one stays.
    Device::SetPackageIdentifier("");
    EXPECT_EQ(Device::PackageIdentifier(), "com.example.other");
    Device::SetPackageIdentifier(Device::kDefaultPackageIdentifier);
}

}  // namespace
