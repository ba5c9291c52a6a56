// engine/platform — input scripts: timed touches to replay.
//
// One JSON object per line: {"t":6.5,"type":"down","x":270,"y":700}
//   t     seconds of unscaled time since start-up (a headless frame is 1/60 s); never decreasing
//   type  "down", "move", "up" or "cancel"
//   x, y  pixels from the top-left corner of the screen (needed for down and move; up and cancel
//         without them happen where the finger is)
// Blank lines are skipped. A broken line (bad JSON, unknown type, missing or negative time, a
// time before the previous line's, missing position) is reported as "FILE:LINE: what is wrong"
// and left out; the other lines still play.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/platform/input.h"

namespace engine {

struct ScriptEvent {
    double t = 0.0;
    TouchEventType type = TouchEventType::Down;
    bool hasPosition = false;
    glm::vec2 position{0.0f};  // top-left origin
    int line = 0;
};

class InputScript {
public:
    // Parses `text` read from `file` (the name is for messages). Errors go to `errors`.
    static std::vector<ScriptEvent> Parse(const std::string& file, const std::string& text,
                                          std::vector<std::string>& errors);
    // Reads and parses `file`; nullopt when it cannot be read or is over kMaxScriptBytes
    // (then `errors` says so).
    static constexpr size_t kMaxScriptBytes = size_t{32} << 20;
    static std::optional<std::vector<ScriptEvent>> Load(const std::string& file,
                                                        std::vector<std::string>& errors);
};

}  // namespace engine
