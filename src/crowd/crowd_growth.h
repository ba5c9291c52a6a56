// The arithmetic of a crowd's growth and loss: how a multiplier gate spreads its new units over
// the visible members and the hidden reserve, what a loss takes from the reserve, and which
// member becomes leader or walks into a hole. Plain functions on counts and positions, so the
// rules are tested without a scene; PlayerGroupControl applies them to its units.
//
// The visible crowd is capped (300): a gate that would overflow it fills it exactly and counts
// the rest in the reserve, and a gate on a full crowd multiplies the whole crowd, reserve
// included, into the reserve.
#pragma once

#include <glm/glm.hpp>
#include <limits>
#include <span>

namespace game {

struct MultiplyPlan {
    // The first `cloners` members each add times − 1 clones.
    int cloners = 0;
    // When remainderMember >= 0, that member adds `remainderClones` clones (possibly none).
    int remainderMember = -1;
    int remainderClones = 0;
    // The members after it each add times − 1 to the reserve instead (a smoke puff shows).
    int firstReserveMember = 0;
    // Units that join the visible crowd and units added to the reserve.
    int visibleAdded = 0;
    int reserveAdded = 0;
    // The crowd was full: every member only puffs and the reserve takes everything.
    bool overflow = false;
};

class CrowdGrowth {
  public:
    // A gate of multiplier `times` on `visible` members with `hidden` in reserve under a cap of
    // `limit` visible members. Multipliers below 2 add nothing: the gate is still used up.
    static MultiplyPlan PlanMultiply(int visible, int hidden, int times, int limit);

    // The reserve after losing a unit that stood for `numRole` units (several only in the boss
    // charge): the extra ones leave the reserve, which never goes below 0.
    static int ReserveAfterLoss(int hidden, int numRole);

    // The reserve never grows past this, so that it and the visible crowd still add up to a
    // count (a gate with an absurd multiplier from the map saturates instead of wrapping).
    static constexpr int kMaxReserve = std::numeric_limits<int>::max() / 2;
    // The reserve after `added` more units go into it.
    static int GrowReserve(int hidden, long long added);

    // A reserve unit refills the visible crowd after a loss.
    static bool CanRefill(int visible, int hidden, int limit) {
        return hidden > 0 && visible < limit;
    }

    // The member nearest (3D) to `from`; the earlier one wins a tie. -1 when empty.
    static int NearestIndex(std::span<const glm::vec3> positions, const glm::vec3& from);
    // The member farthest from `centre` on the ground plane; the earlier one wins a tie.
    static int FarthestIndexXZ(std::span<const glm::vec3> positions, const glm::vec3& centre);

    // The displayed size of a crowd.
    static int DisplayCount(int visible, int hidden) { return visible + hidden; }
};

}  // namespace game
