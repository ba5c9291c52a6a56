/*
 * Splits a gate's new units between the visible crowd and the reserve, and caps the reserve at
 * kMaxReserve. PlanMultiply only computes a plan from counts; the caller applies it to its members
 * by index. The two searches return the first best index, or -1 for an empty span.
 */
#include "crowd/crowd_growth.h"

#include <algorithm>

#include "crowd/crowd_formation.h"

namespace game {

MultiplyPlan CrowdGrowth::PlanMultiply(int visible, int hidden, int times, int limit) {
    MultiplyPlan p;
    const int k = times >= 2 ? times - 1 : 0;  // new units per member
    if (k <= 0 || visible <= 0) {
        p.firstReserveMember = visible;
        return p;
    }
    if (visible >= limit) {
        p.overflow = true;
        p.firstReserveMember = 0;
        p.reserveAdded =
            GrowReserve(0, static_cast<long long>(k) * (visible + std::max(hidden, 0)));
        return p;
    }
    const int spare = limit - visible;
    const int q = spare / k;
    const int rem = spare % k;
    if (q >= visible) {
        // Every member clones in full and the cap is not reached.
        p.cloners = visible;
        p.firstReserveMember = visible;
        p.visibleAdded = visible * k;
        return p;
    }
    // 200 visible at times 4 under a cap of 300: k = 3, spare = 100, q = 33, rem = 1. Members 0 to
    // 32 clone in full, member 33 adds one clone, and members 34 to 199 give 166 * 3 = 498 to the
    // reserve.
    p.cloners = q;
    p.remainderMember = q;
    p.remainderClones = rem;
    p.firstReserveMember = q + 1;
    p.visibleAdded = q * k + rem;  // = spare: the crowd ends exactly at the cap
    p.reserveAdded = GrowReserve(0, static_cast<long long>(visible - p.firstReserveMember) * k);
    return p;
}

int CrowdGrowth::GrowReserve(int hidden, long long added) {
    // Summed in 64 bits, since an int sum could wrap before the clamp below.
    const long long sum = static_cast<long long>(std::max(hidden, 0)) + std::max(added, 0LL);
    return static_cast<int>(std::min<long long>(sum, kMaxReserve));
}

int CrowdGrowth::ReserveAfterLoss(int hidden, int numRole) {
    if (hidden < 1) return hidden;
    // One of the numRole units is the visible one itself: 5 in reserve and numRole 3 leave 3.
    return std::max(0, hidden - numRole + 1);
}

int CrowdGrowth::NearestIndex(std::span<const glm::vec3> positions, const glm::vec3& from) {
    int best = -1;
    float bestD = 0.0f;
    for (int i = 0; i < static_cast<int>(positions.size()); ++i) {
        const glm::vec3 d = positions[i] - from;
        const float d2 = glm::dot(d, d);
        if (best < 0 || d2 < bestD) {
            best = i;
            bestD = d2;
        }
    }
    return best;
}

int CrowdGrowth::FarthestIndexXZ(std::span<const glm::vec3> positions, const glm::vec3& centre) {
    int best = -1;
    float bestD = 0.0f;
    for (int i = 0; i < static_cast<int>(positions.size()); ++i) {
        const float d = CrowdFormation::DistanceXZ(positions[i], centre);
        if (best < 0 || d > bestD) {
            best = i;
            bestD = d;
        }
    }
    return best;
}

}  // namespace game
