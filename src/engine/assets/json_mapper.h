// engine/assets — a mapper between records and JSON text by field name.
//
// A record declares its fields once with nlohmann's
//   NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Record, fieldA, fieldB)
// (fields missing from the text keep their defaults; unknown fields are ignored). These helpers
// turn the library's exceptions into an error text that names what is wrong, so a caller can log
// it and carry on with what it has.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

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

// Whether `j` is a whole number that `T` holds as it is (no wrap-around on the way in).
template <class T>
bool WholeNumberFits(const Json& j) {
    using Limits = std::numeric_limits<T>;
    if (j.is_number_unsigned()) return j.get<uint64_t>() <= static_cast<uint64_t>(Limits::max());
    if (!j.is_number_integer()) return false;
    const int64_t v = j.get<int64_t>();
    if constexpr (std::is_signed_v<T>) {
        return v >= static_cast<int64_t>(Limits::min()) && v <= static_cast<int64_t>(Limits::max());
    } else {
        return v >= 0 && static_cast<uint64_t>(v) <= static_cast<uint64_t>(Limits::max());
    }
}

// Whether `j` is a number a float holds without becoming infinite.
inline bool FloatFits(const Json& j) {
    return j.is_number() && std::abs(j.get<double>()) <= std::numeric_limits<float>::max();
}

// The range a whole-number field takes, for error messages: "from -2147483648 to 2147483647".
template <class T>
std::string WholeNumberRange() {
    return "from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
           std::to_string(std::numeric_limits<T>::max());
}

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
