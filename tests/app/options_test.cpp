// The command line: odd values are refused with a message that names the flag and the value, and
// runs that could not do what was asked stop before the first frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "app/options.h"

namespace {

struct BadCase {
    std::vector<std::string> args;
    const char* message;  // the error, as the player reads it
};

TEST(Options, OddValuesAreRefusedNamingWhatIsWrong) {
    const BadCase cases[] = {
        {{"--seed", "-1"}, "--seed: expected a whole number from 0 up, got \"-1\""},
        {{"--seed", "18446744073709551616"}, "--seed: \"18446744073709551616\" is too large"},
        {{"--level", "abc"}, "--level: expected a whole number from 0 up, got \"abc\""},
        {{"--frames", "-5"}, "--frames: expected a whole number from 0 up, got \"-5\""},
        {{"--headless", "one", "two", "three"}, "unexpected arguments: one two three"},
        {{"--size", "0x0"}, "--size: expected WxH, for example 540x960, got \"0x0\""},
    };
    for (const BadCase& c : cases) {
        std::string error;
        bool help = false;
        EXPECT_FALSE(crowdkeep::ParseOptions(c.args, error, help));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(help);
    }
    std::string error;
    bool help = false;
    const auto o = crowdkeep::ParseOptions({"--seed", "18446744073709551615", "--level", "7"},
                                           error, help);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->hasSeed);
    EXPECT_EQ(o->seed, 18446744073709551615u);
    EXPECT_EQ(o->level, 7);
}

TEST(Options, AScreenshotThatCannotBeMadeStopsTheRunBeforeItStarts) {
    const std::string dir = ::testing::TempDir();
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--screenshot", dir + "shot.png"},  // nothing is drawn headless
        {"--screenshot", dir + "shot.jpg"},                // only PNG is written
        {"--screenshot", dir + "no/such/folder/shot.png"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"crowdkeep", "--frames", "1", "--profile", dir + "opt_p"};
        args.insert(args.end(), c.begin(), c.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        EXPECT_EQ(crowdkeep::RunApplication(static_cast<int>(argv.size()), argv.data()), 2)
            << c.back();
    }
}

}  // namespace
