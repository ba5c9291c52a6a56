/*
 * Reads a script of timed touches and turns it into a list of events in time order for Input to
 * replay. Load() reads the file up to a size limit and hands the text to Parse(), which checks
 * each line by itself and then against the lines accepted before it. A faulty line adds a message
 * to the caller's list and is left out, while a file that cannot be read gives no list at all.
 */
#include "engine/platform/input_script.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/assets/json_mapper.h"

namespace engine {
namespace {

std::optional<TouchEventType> TypeFromName(const std::string& s) {
    if (s == "down") return TouchEventType::Down;
    if (s == "move") return TouchEventType::Move;
    if (s == "up") return TouchEventType::Up;
    if (s == "cancel") return TouchEventType::Cancel;
    return std::nullopt;
}

// A carriage return counts as blank because the file is read as binary, so an empty line with
// Windows line ends still holds one.
bool IsBlank(const std::string& s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r') return false;
    }
    return true;
}

// Prints 6.5 as "6.5", where std::to_string would give "6.500000".
std::string Number(double v) {
    std::ostringstream ss;
    ss << v;
    return ss.str();
}

// A type name in quotes. Built by appending: GCC 12 warns falsely (-Wrestrict) on "\"" + name.
std::string Quoted(const Json& name) {
    std::string out(1, '"');
    // The value must hold a string, or get_ref throws; Parse() checks that before it calls.
    out += name.get_ref<const std::string&>();
    out += '"';
    return out;
}

}  // namespace

std::vector<ScriptEvent> InputScript::Parse(const std::string& file, const std::string& text,
                                            std::vector<std::string>& errors) {
    std::vector<ScriptEvent> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Together with fingerDown this is all that carries over between lines. Both change only when
    // a line is accepted, so a rejected line with a late time does not shut out the lines after
    // it.
    double lastT = 0.0;
    bool fingerDown = false;
    auto fail = [&](const std::string& what) {
        errors.push_back(file + ":" + std::to_string(lineNo) + ": " + what + "; line skipped");
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (IsBlank(line)) continue;
        std::string why;
        const std::optional<Json> parsed = ParseJson(line, &why);
        if (!parsed) {
            // Each line is parsed alone: the parser's own "line 1" would contradict the line
            // number the message starts with.
            if (const size_t at = why.find("at line 1, "); at != std::string::npos)
                why.replace(at, 11, "at ");
            fail("not valid JSON (" + why + ")");
            continue;
        }
        if (!parsed->is_object()) {
            fail("not a JSON object");
            continue;
        }
        const Json& j = *parsed;
        ScriptEvent ev;
        ev.line = lineNo;
        auto t = j.find("t");
        // The order matters: get<double>() is reached only once the value is known to be a number.
        if (t == j.end() || !t->is_number() || !std::isfinite(t->get<double>()) ||
            t->get<double>() < 0.0) {
            fail("\"t\" must be a number of seconds, 0 or more");
            continue;
        }
        ev.t = t->get<double>();
        auto type = j.find("type");
        if (type == j.end() || !type->is_string()) {
            fail(std::string(type == j.end() ? "\"type\" is missing" : "\"type\" is not a string") +
                 " (expected down, move, up or cancel)");
            continue;
        }
        auto kind = TypeFromName(type->get<std::string>());
        if (!kind) {
            fail("unknown type \"" + type->get<std::string>() +
                 "\" (expected down, move, up or cancel)");
            continue;
        }
        ev.type = *kind;
        auto x = j.find("x");
        auto y = j.find("y");
        const bool hasX = x != j.end(), hasY = y != j.end();
        // A position is all or nothing: an "up" with just "x" is rejected, not played where the
        // finger is.
        if (hasX || hasY) {
            if (!hasX || !hasY || !x->is_number() || !y->is_number()) {
                fail("\"x\" and \"y\" must both be numbers of pixels");
                continue;
            }
            // Checked before the conversion below, since turning a double too large for a float
            // into one is undefined.
            if (!FloatFits(*x) || !FloatFits(*y)) {
                fail("\"x\" or \"y\" is beyond the range of a float (about 3.4e38)");
                continue;
            }
            ev.hasPosition = true;
            ev.position = {x->get<float>(), y->get<float>()};
        } else if (ev.type == TouchEventType::Down || ev.type == TouchEventType::Move) {
            fail(Quoted(*type) + " needs \"x\" and \"y\"");
            continue;
        }
        // Equal times pass, so a down and an up may share one "t"; Input then spreads them over
        // two frames.
        if (!out.empty() && ev.t < lastT) {
            fail("time " + Number(ev.t) + " is earlier than the previous line's " + Number(lastT));
            continue;
        }
        if (ev.type == TouchEventType::Down && fingerDown) {
            fail("\"down\" while the finger is already down");
            continue;
        }
        if (ev.type != TouchEventType::Down && !fingerDown) {
            fail(Quoted(*type) + " without a finger down");
            continue;
        }
        // A move is accepted only with the finger down and keeps it down; up and cancel lift it.
        // If a down was skipped for a missing "y", the moves and the up after it are reported too.
        fingerDown = ev.type == TouchEventType::Down || ev.type == TouchEventType::Move;
        lastT = ev.t;
        out.push_back(ev);
    }
    return out;
}

std::optional<std::vector<ScriptEvent>> InputScript::Load(const std::string& file,
                                                          std::vector<std::string>& errors) {
    // A folder opens as a stream on this platform and reads as nothing: it is not a script.
    std::error_code ec;
    // With an error code this does not throw. A path that cannot be examined counts as no folder,
    // and the open below reports it.
    if (std::filesystem::is_directory(file, ec)) {
        errors.push_back(file + ": a folder, not a script");
        return std::nullopt;
    }
    // Cleared so that the message below does not blame an older, unrelated error.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back(file + ": cannot be read" +
                         (errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : ""));
        return std::nullopt;
    }
    // Read in pieces up to a bound: the name may be a device or a pipe that never ends
    // (/dev/zero), and an hour of touches a frame apart is a few megabytes.
    std::string text;
    char piece[1 << 16];
    // The last, shorter piece makes read() fail but still counts: 100000 bytes arrive as 65536,
    // then 34464, and the next read gets 0 and ends the loop.
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        // Tested before appending, so text stays within the limit; a file of exactly that size is
        // accepted.
        if (text.size() + static_cast<size_t>(in.gcount()) > kMaxScriptBytes) {
            errors.push_back(file + ": larger than " + std::to_string(kMaxScriptBytes >> 20) +
                             " MB, which no script of touches needs; not read");
            return std::nullopt;
        }
        text.append(piece, static_cast<size_t>(in.gcount()));
    }
    // Adds no message of its own; Input::LoadScript() takes a missing list with no errors as its
    // cue to log one.
    if (in.bad()) return std::nullopt;
    return Parse(file, text, errors);
}

}  // namespace engine
