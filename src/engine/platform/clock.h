// engine/platform — wall clocks.
//
// UTC and local wall-clock time for saved time stamps, offline earnings and analytics. These are
// calendar clocks, not frame clocks: they jump when the user changes the system time, so never
// measure durations inside a frame with them (use engine Time for that).
//
// Tests can freeze "now" with SetTestNow() and move it with AdvanceTestNow(); every reading then
// comes from that instant until ClearTestOverrides(). The local offset follows the process's time
// zone (TZ, /etc/localtime) unless SetTestUtcOffset() fixes it. Main thread only for the setters.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

class Clock {
public:
    using Duration = std::chrono::system_clock::duration;
    using UtcTime = std::chrono::system_clock::time_point;
    // Local wall time: the same calendar fields a clock on the wall shows; not an instant.
    using LocalTime = std::chrono::local_time<Duration>;

    static UtcTime UtcNow();
    static LocalTime LocalNow();
    // The local time zone's offset from UTC at instant `at` (daylight saving included).
    static std::chrono::seconds UtcOffset(UtcTime at);
    static LocalTime ToLocal(UtcTime at);

    // Milliseconds since 1970-01-01 00:00 UTC, rounded to the nearest millisecond.
    static int64_t UnixMillis();
    // Whole seconds since 1970-01-01 00:00 UTC, truncated toward zero.
    static int64_t UnixSeconds();

    // Test hooks.
    static void SetTestNow(UtcTime now);
    // Moves the test "now" forward; without one, freezes the real now first.
    static void AdvanceTestNow(Duration by);
    static void SetTestUtcOffset(std::chrono::seconds offset);
    static void ClearTestOverrides();
};

}  // namespace engine
