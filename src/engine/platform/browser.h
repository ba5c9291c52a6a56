// engine/platform — opening web pages in the system browser.
//
// OpenUrl() accepts only http and https URLs and hands them to `xdg-open` as a single argument
// of an argument vector: no shell ever sees the text, so quotes, semicolons or `$()` in a URL are
// just characters of the URL. The launcher can be replaced so tests never start a browser.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Browser {
public:
    // Starts argv[0] (looked up in PATH) with argv[1...]; true when the program was started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    static constexpr std::string_view kOpener = "xdg-open";

    // True when the page was handed to the browser. Refuses (false, logged) anything that is not
    // an http or https URL with a host, and URLs with spaces or control characters in them.
    static bool OpenUrl(std::string_view url);
    static bool IsWebUrl(std::string_view url);

    // Replaces the launcher; an empty function restores SpawnDetached.
    static void SetLauncher(Launcher launcher);

    // The real launcher: fork, then exec argv without a shell in a detached grandchild (its own
    // session, stdin and stdout on /dev/null), so the program outlives neither as our zombie nor
    // as our child. Returns once the exec has succeeded or failed; false (logged) on failure.
    static bool SpawnDetached(const std::vector<std::string>& argv);
};

}  // namespace engine
