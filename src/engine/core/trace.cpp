#include "engine/core/trace.h"

#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {
std::FILE* g_file = nullptr;
}

bool Trace::Open(const std::string& path) {
    Close();
    g_file = std::fopen(path.c_str(), "w");
    if (!g_file) {
        log::Error("cannot open trace file \"{}\"", path);
        return false;
    }
    return true;
}

void Trace::Close() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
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
    const std::string text = line.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), g_file);
    std::fflush(g_file);
}

}  // namespace engine
