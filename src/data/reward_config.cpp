#include "data/reward_config.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/mathf.h"

namespace game {

namespace {

// A rounded double as a 32-bit int; NaN reads as 0 and out-of-range values stop at the ends,
// so a runaway curve never turns into a negative payout.
int SaturatingInt(double rounded) {
    if (std::isnan(rounded)) return 0;
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    if (rounded >= kMax) return std::numeric_limits<int>::max();
    if (rounded <= kMin) return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

}  // namespace

int RewardConfig::GetReward(int level) const {
    // One float operation per statement: the build is ISO C++ (no contraction into fused
    // multiply-adds), so each step rounds to float as a designer's float spreadsheet does.
    const float n = static_cast<float>(level);
    float a = A * n;
    a = a * n;
    const float b = B * n;
    const float s = C + (a + b);
    const int curve = SaturatingInt(engine::RoundToEven(static_cast<double>(s)));
    return std::min(L, curve);
}

int RewardConfig::FailShare(int reward) {
    const float share = static_cast<float>(reward) * 0.4f;
    return SaturatingInt(engine::RoundToEven(static_cast<double>(share)));
}

}  // namespace game
