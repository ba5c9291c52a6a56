// data — the gold a won level pays: min(L, round(C + (A*n*n + B*n))).
#pragma once

#include <nlohmann/json.hpp>

namespace game {

struct RewardConfig {
    int L = 0;  // the most a level pays
    float A = 0.0f;
    float B = 0.0f;
    float C = 0.0f;

    // The reward of level number `level`. The sum is formed in 32-bit float in exactly the
    // grouping C + ((A*n)*n + B*n) and rounded half to even, so designers can predict the
    // payout from a spreadsheet using float arithmetic (level 1 with A 0, B 10, C 2.5 pays 12).
    // A curve value beyond the 32-bit range is held at the range's end instead of wrapping.
    int GetReward(int level) const;

    // What a lost level pays out of a reward: round(reward * 0.4) in float, half to even
    // (21 -> 8, 24 -> 10, 1 -> 0). The coins picked up are added by the caller.
    static int FailShare(int reward);
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RewardConfig, L, A, B, C)

}  // namespace game
