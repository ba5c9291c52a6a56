#include "engine/assets/json_mapper.h"

namespace engine {

std::string CleanJsonMessage(const std::string& what) {
    std::string text = what;
    if (text.rfind("[json.exception.", 0) == 0) {
        const size_t end = text.find("] ");
        if (end != std::string::npos) text = text.substr(end + 2);
    }
    // The library quotes what it last read, raw: a stray byte of a binary file would reach the
    // terminal as it is.
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            shown += c;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kHex[b >> 4];
            shown += kHex[b & 15];
        }
    }
    return shown;
}

namespace {

// Copying, printing and comparing a parsed value recurse once a level: a file of a hundred
// thousand nested brackets would overflow the stack long after it parsed. No data of the game
// comes near this depth. The scan is linear and skips strings, so brackets in text do not count.
size_t TooDeepAt(std::string_view text) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<Json> ParseJson(std::string_view text, std::string* error) {
    if (const size_t at = TooDeepAt(text); at != std::string_view::npos) {
        if (error) {
            *error = "nested deeper than " + std::to_string(kMaxJsonDepth) +
                     " arrays and objects at byte " + std::to_string(at + 1);
        }
        return std::nullopt;
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // Not only syntax: a number too large for a double ("1e999") is an out_of_range error.
        if (error) *error = CleanJsonMessage(e.what());
        return std::nullopt;
    }
}

}  // namespace engine
