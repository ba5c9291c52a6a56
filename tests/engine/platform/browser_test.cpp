/*
 * Checks which URLs are opened in a browser, and that they reach the opener program as plain
 * arguments rather than shell text. The URL tests swap in a launcher that stores each argument
 * vector and returns a preset result, so OpenUrl runs without starting anything. The SpawnDetached
 * tests do not use that launcher and start real programs such as cp and true.
 */
#include "engine/platform/browser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::Browser;

// Records what would have been launched instead of starting a browser.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        Browser::SetLauncher([this](const std::vector<std::string>& argv) {
            launched_.push_back(argv);
            return launcherResult_;
        });
    }
    // The launcher captures this, so it must be taken out before the fixture is destroyed.
    void TearDown() override { Browser::SetLauncher(nullptr); }

    std::vector<std::vector<std::string>> launched_;
    bool launcherResult_ = true;
};

TEST_F(BrowserTest, RefusesAnythingButWebUrls) {
    // By group: other or missing schemes, no host, blanks and control characters, and excess
    // length. The explicit 25 keeps the bytes after the embedded NUL: 20 for the URL, 1 for the
    // NUL and 4 for the rest; without a length the string would stop at the NUL.
    const std::string refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/file",
        "mailto:someone@example.com",
        "example.com",
        "-example.com",
        "--help",
        "http:/example.com",
        "http://",
        "https://",
        "http:///path",
        "https://:443/",
        "https://user@/",
        " https://example.com",
        "https://example.com/a b",
        "https://example.com/\n--new-window",
        "https://example.com/\t",
        "https://example.com/\x7f",
        std::string("https://example.com/\0evil", 25),
        "https://example.com/" + std::string(5000, 'a'),
    };
    for (const std::string& url : refused) {
        EXPECT_FALSE(Browser::IsWebUrl(url)) << url;
        EXPECT_FALSE(Browser::OpenUrl(url)) << url;
    }
    EXPECT_TRUE(launched_.empty());
}

TEST_F(BrowserTest, HandsWebUrlsToTheOpenerAsOneArgument) {
    const std::string accepted[] = {
        "https://example.com/index.php/privacy.html",
        "HTTP://Example.COM/index.php/tos.html",
        "https://example.com:8443/a?b=c#d",
        "https://user@example.com",
        // Shell syntax is just URL text: it must reach the opener unchanged, as one argument.
        "https://example.com/?q=$(touch${IFS}/tmp/x);rm${IFS}-rf|`id`&'\"'",
    };
    for (const std::string& url : accepted) {
        launched_.clear();
        EXPECT_TRUE(Browser::OpenUrl(url)) << url;
        ASSERT_EQ(launched_.size(), 1u) << url;
        EXPECT_EQ(launched_[0], (std::vector<std::string>{"xdg-open", url}));
    }
    // OpenUrl must pass on a launcher failure, even for a valid URL.
    launcherResult_ = false;
    EXPECT_FALSE(Browser::OpenUrl("https://example.com"));
}

TEST(SpawnDetachedTest, ReportsWhetherTheProgramStarted) {
    EXPECT_FALSE(Browser::SpawnDetached({}));
    // A program that cannot be executed must be reported to the caller, whether it is given by
    // path or looked up by name.
    EXPECT_FALSE(Browser::SpawnDetached({"/nonexistent/crowdkeep-opener"}));
    EXPECT_FALSE(Browser::SpawnDetached({"crowdkeep-no-such-program-in-path"}));
    EXPECT_TRUE(Browser::SpawnDetached({"true"}));
}

TEST(SpawnDetachedTest, PassesArgumentsWithoutAShell) {
    std::string tmpl = (fs::temp_directory_path() / "ck-spawn-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    // A source name full of shell syntax: only an exec with an argument vector finds this file.
    const fs::path source = dir / "a;b $(touch pwned) 'c' `id` \"d\" | e";
    const fs::path fifo = dir / "out";
    std::ofstream(source) << "delivered";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // Asserted, since without a running cp the open of the fifo below would block forever. The
    // fifo also takes the place of waiting for the detached process.
    ASSERT_TRUE(Browser::SpawnDetached({"cp", source.string(), fifo.string()}));
    // Opening the read end waits for cp to open the write end; reading ends when cp closes it.
    std::ifstream in(fifo);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "delivered");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    // A shell would run touch in its current directory, which need not be dir, so both places are
    // checked.
    EXPECT_FALSE(fs::exists("pwned"));
    fs::remove_all(dir);
}

}  // namespace
