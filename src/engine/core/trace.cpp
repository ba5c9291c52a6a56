#include "engine/core/trace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {
std::FILE* g_file = nullptr;
std::string g_path;
bool g_failed = false;

// A trace cut short (a full disk, a closed pipe) must not pass for a whole one: the first
// failure is reported, and the run ends with a failure status.
void NoteFailure() {
    if (g_failed) return;
    g_failed = true;
    log::Error("cannot write the trace file \"{}\": {}; the trace is incomplete", g_path,
               std::strerror(errno));
}
}  // namespace

bool Trace::Open(const std::string& path) {
    Close();
    g_failed = false;
    g_path = path == "-" ? "standard output" : path;
    g_file = path == "-" ? stdout : std::fopen(path.c_str(), "w");
    if (!g_file) {
        log::Error("cannot open trace file \"{}\": {}", path, std::strerror(errno));
        return false;
    }
    return true;
}

bool Trace::Close() {
    if (g_file && (std::fflush(g_file) != 0 || (g_file != stdout && std::fclose(g_file) != 0))) {
        NoteFailure();
    }
    g_file = nullptr;
    return !g_failed;
}

bool Trace::IsOpen() { return g_file != nullptr; }

void Trace::Write(std::string_view ev, nlohmann::json fields) {
    if (!g_file) return;
    nlohmann::json line = nlohmann::json::object();
    // Rounded to the microsecond so the text is the same on every run.
    line["t"] = std::round(Time::RealSinceStart() * 1e6) / 1e6;
    line["ev"] = ev;
    if (fields.is_object()) {
        for (auto& [k, v] : fields.items()) line[k] = v;
    }
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (std::fwrite(text.data(), 1, text.size(), g_file) != text.size() ||
        std::fflush(g_file) != 0) {
        NoteFailure();
    }
}

}  // namespace engine
