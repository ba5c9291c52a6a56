// The command line of the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace crowdkeep {

struct AppOptions {
    bool headless = false;
    int frames = -1;  // -1: run until the window is closed (headless: a default length)
    uint64_t seed = 0;
    bool hasSeed = false;
    std::string profileDir;
    std::string traceFile;
    int level = 0;    // 0: not given
    int width = 540;
    int height = 960;
    std::string screenshotFile;
    std::string inputFile;
    std::string scene;  // start in this scene instead of the build list's first
};

// Parses the flags. On bad input returns nullopt and sets `error` to a message naming the flag
// and what is wrong; on --help sets `error` to the help text and `helpShown`.
std::optional<AppOptions> ParseOptions(const std::vector<std::string>& args, std::string& error,
                                       bool& helpShown);

}  // namespace crowdkeep
