/*
 * Reads the wall clock through one replaceable source: UtcNow() and UtcOffset() each look for a
 * test override first, and the local and Unix readings are built on them, so an override reaches
 * those too. The overrides are one process-wide state, kept without a lock.
 */
#include "engine/platform/clock.h"

#include <ctime>
#include <optional>

namespace engine {
namespace {

struct Overrides {
    std::optional<Clock::UtcTime> now;
    std::optional<std::chrono::seconds> utcOffset;
};

Overrides& Test() {
    static Overrides o;
    return o;
}

}  // namespace

Clock::UtcTime Clock::UtcNow() {
    if (Test().now) return *Test().now;
    return std::chrono::system_clock::now();
}

std::chrono::seconds Clock::UtcOffset(UtcTime at) {
    if (Test().utcOffset) return *Test().utcOffset;
    // GCC 12's library has no time-zone database, so ask the C library; tm_gmtoff carries the
    // zone's offset including daylight saving at that instant.
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    // A failed conversion counts as UTC, so callers get an offset of zero instead of an error.
    if (!localtime_r(&t, &local)) return std::chrono::seconds{0};
    return std::chrono::seconds{local.tm_gmtoff};
}

Clock::LocalTime Clock::ToLocal(UtcTime at) {
    return LocalTime{at.time_since_epoch() + UtcOffset(at)};
}

Clock::LocalTime Clock::LocalNow() {
    return ToLocal(UtcNow());
}

int64_t Clock::UnixMillis() {
    // Rounding here and truncation in UnixSeconds() can differ: 1999.6 ms after the epoch gives
    // 2000 here but 1 there.
    return std::chrono::round<std::chrono::milliseconds>(UtcNow().time_since_epoch()).count();
}

int64_t Clock::UnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(UtcNow().time_since_epoch()).count();
}

void Clock::SetTestNow(UtcTime now) {
    Test().now = now;
}

void Clock::AdvanceTestNow(Duration by) {
    if (!Test().now) Test().now = std::chrono::system_clock::now();
    *Test().now += by;
}

void Clock::SetTestUtcOffset(std::chrono::seconds offset) {
    Test().utcOffset = offset;
}

void Clock::ClearTestOverrides() {
    Test() = Overrides{};
}

}  // namespace engine
