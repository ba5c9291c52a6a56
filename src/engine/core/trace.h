// engine/core — the event trace: JSON lines, one object per event with "t" (unscaled seconds since
// start-up) and "ev" (the event name). Tests, bots and the determinism check read it.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class Trace {
public:
    // Starts writing to `path` (truncating it; "-" is standard output). Returns false and logs
    // when it cannot be opened.
    static bool Open(const std::string& path);
    // Ends the trace; false when any line could not be written (logged once, when it happened).
    static bool Close();
    static bool IsOpen();
    // Writes {"t":..., "ev": ev, ...fields}. Cheap no-op when no trace is open.
    static void Write(std::string_view ev, nlohmann::json fields = nlohmann::json::object());
};

}  // namespace engine
