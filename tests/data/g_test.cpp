// The shared helpers: gold and time display, ground distance, the clock, Guess.
#include "data/g.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using game::G;

TEST(GTest, FormatNumTable) {
    struct Case {
        int num;
        const char* text;
    };
    // Limits are exclusive: 1000 and 1000000 keep the smaller form, and one more switches. K
    // values have two decimals below 10000, one below 100000 and none from there on. The form
    // follows the number itself and not its rounded text, so 9999 keeps two decimals and gives
    // 10.00K. Negative numbers are printed in full.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1000"},
        {-5000, "-5000"},
        {-2147483647 - 1, "-2147483648"},
        {1001, "1.00K"},
        {1005, "1.01K"},  // 1.005 in 7 digits, the half goes up
        {1125, "1.13K"},
        {1500, "1.50K"},
        {9999, "10.00K"},  // 9.999 rounds up into the next ten
        {10000, "10.0K"},
        {25000, "25.0K"},
        {99999, "100.0K"},
        {100000, "100K"},
        {250000, "250K"},
        {1000000, "1000K"},
        {1000001, "1.0M"},
        {2500000, "2.5M"},
        {1000000000, "1000.0M"},
        {1000000001, "1.0B"},
        {2147483647, "2.1B"},
    };
    for (const Case& c : cases) EXPECT_EQ(G::FormatNum(c.num), c.text) << c.num;
}

TEST(GTest, FormatTimeTable) {
    struct Case {
        int seconds;
        const char* text;
    };
    // Minutes never roll over into hours. Negative times split into two signed parts, so -65 is -1
    // and -5, each padded to two digits after its sign.
    const Case cases[] = {
        {0, "00:00"},    {5, "00:05"},     {59, "00:59"},  {60, "01:00"},    {125, "02:05"},
        {3600, "60:00"}, {6000, "100:00"}, {-5, "00:-05"}, {-65, "-01:-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(G::FormatTime(c.seconds), c.text) << c.seconds;
}

TEST(GTest, PointXZDistanceIgnoresHeight) {
    // Only x and z count: the root of 3*3 + 4*4 is 5, whatever the height of 100.
    EXPECT_FLOAT_EQ(G::PointXZDistance({0, 0, 0}, {3, 100, 4}), 5.0f);
    EXPECT_FLOAT_EQ(G::PointXZDistance({1, -7, 1}, {1, 7, 1}), 0.0f);
    EXPECT_FLOAT_EQ(G::PointXZDistance({-3, 0, -4}, {0, 0, 0}), 5.0f);
}

TEST(GTest, TimeStampIsUnixMilliseconds) {
    using namespace std::chrono;
    const int64_t before =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t stamp = G::GetTimeStamp();
    const int64_t after =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(stamp, before);
    // The reference times are cut down to whole milliseconds. At 10.6 ms a rounded stamp is 11
    // while the cut value is 10, hence the extra 1.
    EXPECT_LE(stamp, after + 1);  // rounded to the nearest millisecond
}

TEST(GTest, GuessComparesTheDrawWithOneMinusProbability) {
    struct Case {
        float draw;
        float probability;
        bool result;
    };
    // Guess succeeds when the draw is strictly above 1 - probability: 0.75 beats 0.5, but a draw
    // of 0.5 does not.
    const Case cases[] = {
        {1.0f, 0.0f, false},  // Guess(0) never: no draw exceeds 1
        {0.0f, 1.0f, false},  // Guess(1) fails only on a draw of exactly 0
        {0.001f, 1.0f, true}, {0.75f, 0.5f, true}, {0.5f, 0.5f, false},
    };
    for (const Case& c : cases) {
        G::SetRandom01([d = c.draw] { return d; });
        EXPECT_EQ(G::Guess(c.probability), c.result) << c.draw << " " << c.probability;
    }
    // The random source is shared, so the fixed draw is removed before other tests run.
    G::SetRandom01(nullptr);
    for (int i = 0; i < 1000; ++i) EXPECT_FALSE(G::Guess(0.0f));
}

TEST(GTest, DebugArrayText) {
    // Each element is followed by one space, which is why the empty list below prints as "[ ]".
    EXPECT_EQ(G::DebugArrayText(std::vector<int>{1, 2, 3}, "ids"), "ids: [ 1 2 3 ]");
    EXPECT_EQ(G::DebugArrayText(std::vector<int>{}, "ids"), "ids: [ ]");
    EXPECT_EQ(G::DebugArrayText(std::vector<int>{4}, ""), "[ 4 ]");
}
