// data — ad pacing values carried in the configuration file. Read with the rest of the file;
// ad pacing takes its values from the ad settings asset and remote configuration instead.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

namespace game {

struct AdsConfig {
    int masterSwitch = 0;
    std::vector<int> retryAdSeq;
    int retryAdPeriod = 0;
    int noNextLevelAdsDays = 0;
    int nextLevelSafeDuration = 0;
    int interstitialLevel = 0;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AdsConfig, masterSwitch, retryAdSeq, retryAdPeriod,
                                                noNextLevelAdsDays, nextLevelSafeDuration,
                                                interstitialLevel)

}  // namespace game
