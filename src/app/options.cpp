#include "app/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <regex>

namespace crowdkeep {

namespace {

// Digits only, and no more than 64 bits hold: clearer words than a range check's for "abc",
// "-1" or a number that would wrap.
const CLI::Validator kWholeNumber(
    [](std::string& v) -> std::string {
        static const std::string kMax = "18446744073709551615";
        const bool digits = !v.empty() && std::all_of(v.begin(), v.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (!digits) return "expected a whole number (digits only), got \"" + v + "\"";
        const std::string n = v.substr(std::min(v.find_first_not_of('0'), v.size() - 1));
        if (n.size() > kMax.size() || (n.size() == kMax.size() && n > kMax))
            return "\"" + v + "\" is too large";
        return "";
    },
    "");

}  // namespace

std::optional<AppOptions> ParseOptions(const std::vector<std::string>& args, std::string& error,
                                       bool& helpShown) {
    helpShown = false;
    AppOptions o;
    CLI::App app{"Crowdkeep - steer a crowd down the track, beat the boss, build a kingdom.",
                 "crowdkeep"};
    app.add_flag("--headless", o.headless, "run without a window; frames are 1/60 s");
    app.add_option("--frames", o.frames,
                   "quit after N frames, 0 to 100000000 (headless: 3600 unless given)")
        ->type_name("N")
        ->check(kWholeNumber)
        ->check(CLI::Range(0, 100000000).description(""));
    app.add_option(
           "--seed", o.seed,
           "seed of the random source (same seed, same run; a new one every run unless given)")
        ->type_name("N")
        ->check(kWholeNumber);
    app.add_option("--profile", o.profileDir,
                   "folder for saves and the desktop analytics file (default: under "
                   "$XDG_DATA_HOME or ~/.local/share)")
        ->type_name("DIR");
    app.add_option("--trace", o.traceFile, "write game events as JSON lines to FILE (- for standard output)")
        ->type_name("FILE");
    app.add_option("--level", o.level, "play level N, 1 to 1000000 (stored as the current level)")
        ->type_name("N")
        ->check(kWholeNumber)
        ->check(CLI::Range(1, 1000000).description(""));
    std::string size;
    app.add_option("--size", size, "window or screen size in pixels (default 540x960)")
        ->type_name("WxH");
    app.add_option("--screenshot", o.screenshotFile, "save the last drawn frame as PNG to FILE, a name ending in .png (window runs only)")
        ->type_name("FILE");
    app.add_option("--input", o.inputFile, "replay a script of timed touches (JSON lines)")
        ->type_name("FILE");
    app.add_option("--scene", o.scene,
                   "start in the scene NAME (assets/scenes/NAME.json), e.g. RenderDemo")
        ->type_name("NAME");

    // A flag given twice is a mistake (which one was meant?), said in plain words rather than
    // the parser's count of values.
    for (const CLI::Option* opt : app.get_options()) {
        const std::string& name = opt->get_name();
        if (opt->get_expected_min() == 0 || name.rfind("--", 0) != 0) continue;  // a plain flag
        const auto given = std::count_if(args.begin(), args.end(), [&](const std::string& a) {
            return a == name || a.rfind(name + "=", 0) == 0;
        });
        if (given > 1) {
            error = name + ": given more than once";
            return std::nullopt;
        }
    }
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        error = app.help();
        helpShown = true;
        return std::nullopt;
    } catch (const CLI::ExtrasError&) {
        // CLI11 lists them in the reversed order it was given them in.
        error = "unexpected arguments:";
        for (const std::string& a : app.remaining()) error += " " + a;
        return std::nullopt;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--frames: 1 required N missing": the flag is the last thing on the line.
        const std::string what = e.what();
        const auto colon = what.find(": ");
        const bool missing = what.size() > 8 && what.compare(what.size() - 8, 8, " missing") == 0;
        error = missing && colon != std::string::npos ? what.substr(0, colon) + ": needs a value"
                                                      : what;
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return std::nullopt;
    }
    o.hasSeed = app.count("--seed") > 0;
    if (!size.empty()) {
        static const std::regex re(R"((\d+)[xX](\d+))");
        std::smatch m;
        if (!std::regex_match(size, m, re)) {
            error = "--size: expected WxH, for example 540x960, got \"" + size + "\"";
            return std::nullopt;
        }
        // More digits than any allowed side has are simply too large (and would not fit an int).
        const auto side = [](const std::string& d) {
            return d.size() > 5 ? 99999 : std::stoi(d);
        };
        o.width = side(m[1]);
        o.height = side(m[2]);
        if (o.width < 64 || o.height < 64 || o.width > 8192 || o.height > 8192) {
            error = "--size: each side must be from 64 to 8192 pixels, got \"" + size + "\"";
            return std::nullopt;
        }
    }
    // An empty name given on purpose ("--trace \"\"") is a mistake, not "not given"; so is a
    // flag taken for the name ("--trace --headless": the name was left out).
    const std::pair<const char*, const std::string*> named[] = {
        {"--profile", &o.profileDir}, {"--trace", &o.traceFile}, {"--screenshot", &o.screenshotFile},
        {"--input", &o.inputFile}, {"--scene", &o.scene}};
    for (const auto& [flag, value] : named) {
        if (app.count(flag) && value->empty()) {
            error = std::string(flag) + ": the name is empty";
            return std::nullopt;
        }
        const std::string given = value->substr(0, value->find('='));
        for (const CLI::Option* opt : app.get_options()) {
            if (!given.empty() && given[0] == '-' && opt->check_name(given)) {
                error = std::string(flag) + ": needs a value (got the flag " + given + ")";
                return std::nullopt;
            }
        }
    }
    return o;
}

}  // namespace crowdkeep
