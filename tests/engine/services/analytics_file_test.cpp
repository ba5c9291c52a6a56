// The desktop analytics client's events file: one JSON object per line, whatever an earlier run
// left at its end.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/trace.h"
#include "engine/services/game_analytics.h"

namespace engine {
namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(AnalyticsFile, ANewEventNeverJoinsATornLastLine) {
    const std::string path = testing_support::ProcessTempDir() + "analytics.jsonl";
    // A run cut off mid-write left half an event and no line end.
    std::ofstream(path) << R"({"kind":"progression","status":"complete"})" "\n"
                        << R"({"kind":"progression","sta)";
    DesktopGameAnalytics client(path, "");
    client.ProgressionEvent(ProgressionStatus::Start, "Level_1", std::nullopt);
    client.ProgressionEvent(ProgressionStatus::Complete, "Level_1", std::nullopt);
    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], R"({"kind":"progression","sta)");  // kept as it was, on its own line
    for (size_t i : {0u, 2u, 3u}) {
        EXPECT_TRUE(nlohmann::json::accept(lines[i])) << lines[i];
    }
    EXPECT_EQ(nlohmann::json::parse(lines[3])["name"], "Level_1");
}

// Text made by code (a name cut in the middle of a character) cannot stop either line writer:
// the broken bytes are written as U+FFFD and the line stays valid JSON.
TEST(AnalyticsFile, BrokenTextInAnEventOrATraceLineIsWrittenAsValidJson) {
    const std::string events = testing_support::ProcessTempDir() + "broken_text.jsonl";
    const std::string trace = testing_support::ProcessTempDir() + "broken_trace.jsonl";
    const std::string cut = "Level_\xE2\x82";
    {
        DesktopGameAnalytics client(events, "");
        client.ProgressionEvent(ProgressionStatus::Start, cut, std::nullopt);
    }
    ASSERT_TRUE(Trace::Open(trace));
    Trace::Write("level", {{"name", cut}});
    ASSERT_TRUE(Trace::Close());
    for (const std::string& path : {events, trace}) {
        const auto lines = Lines(path);
        ASSERT_FALSE(lines.empty()) << path;
        ASSERT_TRUE(nlohmann::json::accept(lines.back())) << lines.back();
        const auto line = nlohmann::json::parse(lines.back());
        const std::string shown = line.value("name", std::string());
        EXPECT_EQ(shown, "Level_\xEF\xBF\xBD") << path;
    }
}

}  // namespace
}  // namespace engine
