#include "engine/assets/json_mapper.h"

namespace engine {

std::string CleanJsonMessage(const std::string& what) {
    if (what.rfind("[json.exception.", 0) == 0) {
        const size_t end = what.find("] ");
        if (end != std::string::npos) return what.substr(end + 2);
    }
    return what;
}

std::optional<Json> ParseJson(std::string_view text, std::string* error) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // Not only syntax: a number too large for a double ("1e999") is an out_of_range error.
        if (error) *error = CleanJsonMessage(e.what());
        return std::nullopt;
    }
}

}  // namespace engine
