// engine/assets — a mapper between records and JSON text by field name.
//
// A record declares its fields once with nlohmann's
//   NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Record, fieldA, fieldB)
// (fields missing from the text keep their defaults; unknown fields are ignored). These helpers
// turn the library's exceptions into an error text that names what is wrong, so a caller can log
// it and carry on with what it has.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::json;

// The library's message without its "[json.exception.parse_error.101] " prefix: the player or
// designer reads what is wrong and where, not the exception's id.
std::string CleanJsonMessage(const std::string& what);

// Deepest nesting of arrays and objects a text may have.
inline constexpr size_t kMaxJsonDepth = 256;

// Parses `text`; on failure returns nullopt and, when `error` is given, sets it to a message with
// the byte offset of the fault. Text nested deeper than kMaxJsonDepth is refused.
std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr);

template <class T>
std::optional<T> FromJson(const Json& j, std::string* error = nullptr) {
    try {
        return j.get<T>();
    } catch (const std::exception& e) {
        if (error) *error = CleanJsonMessage(e.what());
        return std::nullopt;
    }
}

template <class T>
std::optional<T> FromJsonText(std::string_view text, std::string* error = nullptr) {
    auto j = ParseJson(text, error);
    if (!j) return std::nullopt;
    return FromJson<T>(*j, error);
}

template <class T>
std::string ToJsonText(const T& record, int indent = -1) {
    return Json(record).dump(indent);
}

}  // namespace engine
