#include "engine/assets/json_mapper.h"

namespace engine {

namespace {

// The length of the printable character at `i`: a visible ASCII character or a whole, valid
// UTF-8 sequence of a character beyond the C1 controls; 0 for anything else.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F) return 1;
    size_t n = 0;
    uint32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates, beyond Unicode and the C1 controls are not shown raw.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF || cp < 0xA0) return 0;
    return n;
}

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

std::string CleanJsonMessage(const std::string& what) {
    std::string text = what;
    if (text.rfind("[json.exception.", 0) == 0) {
        const size_t end = text.find("] ");
        if (end != std::string::npos) text = text.substr(end + 2);
    }
    // The library quotes what it last read, raw: a stray byte of a binary file, or a control
    // character, would reach the terminal as it is. Text in UTF-8 ("café") is shown as it is.
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(text, i);
        if (n > 0) {
            shown.append(text, i, n);
            i += n;
            continue;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(text[i++]);
        shown += "\\x";
        shown += kHex[b >> 4];
        shown += kHex[b & 15];
    }
    return shown;
}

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
