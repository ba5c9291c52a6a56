/*
 * Checks engine::Clock through its static calls, so the fixed time, the UTC offset and the TZ
 * variable are state shared by the whole process. The fixture puts that state back after each
 * test, which keeps the tests independent of their order. The tests freeze the clock to get exact
 * readings, then remove the override and bracket the result with system_clock. Local time is
 * checked against a zone rule given in TZ, and then against a fixed offset that takes precedence
 * over the zone.
 */
#include "engine/platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using namespace std::chrono;
using engine::Clock;

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Kept apart from savedTz_ because an unset TZ and an empty one mean different things to
        // the C library.
        hadTz_ = tz != nullptr;
        if (tz) savedTz_ = tz;
    }
    void TearDown() override {
        Clock::ClearTestOverrides();
        hadTz_ ? setenv("TZ", savedTz_.c_str(), 1) : unsetenv("TZ");
        // The C library caches the zone, so a changed TZ takes sure effect after tzset.
        tzset();
    }
    static void SetZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }

    bool hadTz_ = false;
    std::string savedTz_;
};

TEST_F(ClockTest, TestNowDrivesEveryReading) {
    struct Case {
        nanoseconds sinceEpoch;
        int64_t millis;   // rounded to nearest
        int64_t seconds;  // truncated
    };
    const Case cases[] = {
        {nanoseconds{1'700'000'000'000'400'000}, 1'700'000'000'000, 1'700'000'000},
        {nanoseconds{1'700'000'000'000'600'000}, 1'700'000'000'001, 1'700'000'000},
        {nanoseconds{1'700'000'000'999'600'000}, 1'700'000'001'000, 1'700'000'000},
        {nanoseconds{0}, 0, 0},
    };
    for (const Case& c : cases) {
        // The third case is 999.6 ms past the second: milliseconds round up to 1'700'000'001'000
        // while seconds stay at 1'700'000'000.
        const Clock::UtcTime t{duration_cast<Clock::Duration>(c.sinceEpoch)};
        Clock::SetTestNow(t);
        EXPECT_EQ(Clock::UtcNow(), t);
        EXPECT_EQ(Clock::UnixMillis(), c.millis) << c.sinceEpoch.count();
        EXPECT_EQ(Clock::UnixSeconds(), c.seconds) << c.sinceEpoch.count();
    }

    Clock::SetTestNow(sys_days{year{2024} / 1 / 1});
    Clock::AdvanceTestNow(hours{25});
    EXPECT_EQ(Clock::UtcNow(), sys_days{year{2024} / 1 / 2} + hours{1});
    EXPECT_EQ(Clock::UnixSeconds(), 1704157200);
}

TEST_F(ClockTest, WithoutOverrideFollowsTheSystemClock) {
    Clock::SetTestNow(sys_days{year{2001} / 1 / 1});
    Clock::ClearTestOverrides();
    const auto before = system_clock::now();
    const auto now = Clock::UtcNow();
    const auto after = system_clock::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST_F(ClockTest, LocalTimeFollowsTheZoneAndDaylightSaving) {
    // POSIX offsets count westward, so CET-1 is one hour ahead of UTC.
    SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
    const sys_days winter = year{2024} / 1 / 15;
    const sys_days summer = year{2024} / 7 / 15;
    EXPECT_EQ(Clock::UtcOffset(winter + hours{12}), hours{1});
    EXPECT_EQ(Clock::UtcOffset(summer + hours{12}), hours{2});

    // 23:30 UTC in summer is already the next day locally.
    Clock::SetTestNow(summer + hours{23} + minutes{30});
    const Clock::LocalTime local = Clock::LocalNow();
    const auto day = floor<days>(local);
    EXPECT_EQ(year_month_day{day}, year{2024} / 7 / 16);
    EXPECT_EQ(hh_mm_ss{local - day}.hours(), hours{1});
    EXPECT_EQ(hh_mm_ss{local - day}.minutes(), minutes{30});

    SetZone("UTC0");
    // Local and UTC time points have different clock types, so their counts since the epoch are
    // compared.
    EXPECT_EQ(Clock::LocalNow().time_since_epoch(), Clock::UtcNow().time_since_epoch());

    Clock::SetTestUtcOffset(hours{-5});
    EXPECT_EQ(Clock::LocalNow().time_since_epoch(), Clock::UtcNow().time_since_epoch() - hours{5});
}

}  // namespace
