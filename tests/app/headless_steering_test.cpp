// The game run headless with an input script: one press starts the level and the crowd, a drag
// moves the crowd by (pixels / screen width) x 25 and never to the track's edge, the crowd runs
// 20 units per second, and a seeded run repeats itself exactly.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/platform/input.h"

namespace {

std::string Temp(const std::string& name) {
    return testing_support::ProcessTempDir() + name;
}

std::vector<nlohmann::json> RunGame(const std::string& script, const std::string& tag) {
    const std::string in = Temp(tag + "_input.jsonl");
    const std::string trace = Temp(tag + "_trace.jsonl");
    const std::string profile = Temp(tag + "_profile");
    std::ofstream(in) << script;
    std::string args[] = {"crowdkeep", "--headless", "--frames", "1000", "--seed",  "5",
                          "--profile", profile,      "--input",  in,     "--trace", trace};
    engine::Input::Reset();  // input state is process-wide; the script leaves the finger down
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(crowdkeep::RunApplication(static_cast<int>(argv.size()), argv.data()), 0);
    std::vector<nlohmann::json> events;
    std::ifstream t(trace);
    std::string line;
    while (std::getline(t, line)) events.push_back(nlohmann::json::parse(line));
    return events;
}

// Press at 6 s (the play scene is up from 5 s), drag right by 54 px (a tenth of 540) twice, then
// a long swipe left that would leave the track, then 54 px right again, then hold.
const char* kScript =
    "{\"t\":6.0,\"type\":\"down\",\"x\":270,\"y\":700}\n"
    "{\"t\":6.6,\"type\":\"move\",\"x\":324,\"y\":700}\n"
    "{\"t\":7.1,\"type\":\"move\",\"x\":378,\"y\":690}\n"
    "{\"t\":8.1,\"type\":\"move\",\"x\":0,\"y\":690}\n"
    "{\"t\":9.1,\"type\":\"move\",\"x\":54,\"y\":690}\n";

}  // namespace

TEST(HeadlessRun, APressStartsTheCrowdAndDragsSteerItWithinTheTrack) {
    const auto events = RunGame(kScript, "steer");
    std::vector<nlohmann::json> crowd;
    bool started = false;
    for (const auto& e : events) {
        if (e["ev"] == "phase" && e["phase"] == "Play") started = true;
        if (e["ev"] == "crowd") crowd.push_back(e);
    }
    ASSERT_TRUE(started);
    ASSERT_GT(crowd.size(), 8u);
    auto xAt = [&](double t) {
        double x = 0;
        for (const auto& e : crowd) {
            if (e["t"].get<double>() <= t) x = e["x"].get<double>();
        }
        return x;
    };
    EXPECT_NEAR(xAt(6.5), 0.0, 1e-4);
    EXPECT_NEAR(xAt(7.0), 2.5, 1e-4);  // 54 / 540 x 25
    EXPECT_NEAR(xAt(8.0), 5.0, 1e-4);
    EXPECT_NEAR(xAt(9.0), 5.0, 1e-4);   // -17.5 would cross -8: the step is dropped whole
    EXPECT_NEAR(xAt(10.0), 7.5, 1e-4);  // from the finger's new place: +2.5
    for (const auto& e : crowd) EXPECT_LT(std::abs(e["x"].get<double>()), 8.0);
    // 20 units per second: 10 per half-second event, except across the brief slow-down of a gate.
    int steady = 0;
    for (size_t i = 1; i < crowd.size(); ++i) {
        const double d = crowd[i]["dist"].get<double>() - crowd[i - 1]["dist"].get<double>();
        EXPECT_LE(d, 10.0 + 1e-3);
        if (std::abs(d - 10.0) < 1e-3) ++steady;
    }
    EXPECT_GE(steady, static_cast<int>(crowd.size()) - 4);
}

TEST(HeadlessRun, ASeededRunWithTheSameScriptGivesTheSameTrace) {
    const auto a = RunGame(kScript, "det_a");
    const auto b = RunGame(kScript, "det_b");
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i]["ev"] == "analytics") continue;  // carries the profile path
        EXPECT_EQ(a[i], b[i]) << i;
    }
}
