#include "engine/platform/browser.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace engine {
namespace {

// Longer than any page we link to; keeps a runaway string out of the argument vector and logs.
constexpr size_t kMaxUrlLength = 4096;

Browser::Launcher& CurrentLauncher() {
    static Browser::Launcher launcher;
    return launcher;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = (s[i] >= 'A' && s[i] <= 'Z') ? static_cast<char>(s[i] + 32) : s[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

// The refused text as it may go into a log line: bounded, control characters made visible.
std::string Printable(std::string_view s) {
    std::string out;
    for (const char c : s.substr(0, 200)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (s.size() > 200) out += "...";
    return out;
}

// Writes errno to the status pipe and leaves; only async-signal-safe calls after fork().
[[noreturn]] void FailChild(int fd, int code) {
    const int err = errno;
    [[maybe_unused]] ssize_t n = write(fd, &err, sizeof err);
    _exit(code);
}

}  // namespace

bool Browser::IsWebUrl(std::string_view url) {
    if (url.empty() || url.size() > kMaxUrlLength) return false;
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    size_t rest;
    if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        rest = 8;
    } else {
        return false;
    }
    const std::string_view authority = url.substr(rest, url.find_first_of("/?#", rest) - rest);
    const size_t at = authority.rfind('@');
    const std::string_view host =
        at == std::string_view::npos ? authority : authority.substr(at + 1);
    return !host.empty() && host[0] != ':';
}

bool Browser::OpenUrl(std::string_view url) {
    if (!IsWebUrl(url)) {
        spdlog::error("Refusing to open \"{}\": not an http or https URL", Printable(url));
        return false;
    }
    const std::vector<std::string> argv{std::string(kOpener), std::string(url)};
    spdlog::debug("Opening {} in the browser", url);
    const Launcher& launcher = CurrentLauncher();
    return launcher ? launcher(argv) : SpawnDetached(argv);
}

void Browser::SetLauncher(Launcher launcher) {
    CurrentLauncher() = std::move(launcher);
}

bool Browser::SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    // Everything the children need is prepared before fork(): after it only async-signal-safe
    // calls are allowed, as other threads may hold the allocator's locks.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it
    // (close-on-exec), so the parent reads end-of-file.
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) {
        spdlog::error("Could not start {}: {}", argv[0], std::strerror(errno));
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        const int err = errno;
        close(status[0]);
        close(status[1]);
        spdlog::error("Could not start {}: {}", argv[0], std::strerror(err));
        return false;
    }
    if (child == 0) {
        close(status[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0) FailChild(status[1], 1);
        if (grandchild > 0) _exit(0);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            if (devnull > STDERR_FILENO) close(devnull);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        signal(SIGCHLD, SIG_DFL);
        execvp(args[0], args.data());
        FailChild(status[1], 127);
    }
    close(status[1]);
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = read(status[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(status[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        spdlog::error("Could not start {}: {}", argv[0], std::strerror(err));
        return false;
    }
    return true;
}

}  // namespace engine
