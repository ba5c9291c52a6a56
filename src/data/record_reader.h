// data — reads records out of JSON text so that one bad value costs one field, not the file.
//
// Every record field that reads cleanly is taken; a missing or unreadable field keeps the
// record's default, and each problem is logged as an error naming the resource, the path
// ("levels[3].mapId") and what is wrong, and kept for the caller (tests, validators).
// Records declare their fields with NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT; the
// defaults' own JSON tells which fields a record has.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/json_mapper.h"

namespace game {

class RecordReader {
  public:
    explicit RecordReader(std::string resourceName) : resource_(std::move(resourceName)) {}

    // Logs "<resource>: <where>: <what>" as an error and keeps it.
    void Problem(const std::string& where, const std::string& what);
    const std::vector<std::string>& Problems() const { return problems_; }
    const std::string& Resource() const { return resource_; }

    // A record from the object `j` found at `path`. Fields named in `skip` are left at their
    // defaults without a report (the caller reads them itself).
    template <class T>
    T Record(const engine::Json& j, const std::string& path,
             std::initializer_list<std::string_view> skip = {});

    // The records of the array `j`; an entry that is not an object is reported and dropped.
    template <class T>
    std::vector<T> RecordArray(const engine::Json& j, const std::string& path);

    // obj[key] into `out` (a record or an array of records); a missing key is reported and
    // `out` keeps its value. `path` is where obj was found ("" for the root).
    template <class T>
    void RecordField(const engine::Json& obj, std::string_view key, T& out,
                     const std::string& path = "");
    template <class T>
    void ArrayField(const engine::Json& obj, std::string_view key, std::vector<T>& out,
                    const std::string& path = "");

    // The library's message without its "[json.exception...] " prefix.
    static std::string CleanMessage(const std::string& what);
    // True when `read` (a value converted into a record and written back) still says what
    // `given` said; floats compare as the 32-bit floats they are read into.
    static bool SameValue(const engine::Json& given, const engine::Json& read);
    static std::string Join(const std::string& path, std::string_view key);
    // A value as JSON for a message, cut after 200 characters: a wrong array of a million
    // numbers is named, not printed whole.
    static std::string Shown(const engine::Json& value);

  private:
    std::string resource_;
    std::vector<std::string> problems_;
};

template <class T>
T RecordReader::Record(const engine::Json& j, const std::string& path,
                       std::initializer_list<std::string_view> skip) {
    if (!j.is_object()) {
        Problem(path, std::string("expected an object, found ") + j.type_name());
        return T{};
    }
    engine::Json fields = T{};  // every field with its default
    const engine::Json defaults = fields;
    // Fast path for the usual sound record: every field present, read whole, nothing changed.
    if (skip.size() == 0) {
        bool complete = true;
        for (auto it = defaults.begin(); it != defaults.end() && complete; ++it)
            complete = j.contains(it.key());
        if (complete) {
            if (auto whole = engine::FromJson<T>(j); whole && SameValue(j, engine::Json(*whole)))
                return std::move(*whole);
        }
    }
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        const std::string& key = it.key();
        bool skipped = false;
        for (std::string_view s : skip) skipped = skipped || s == key;
        if (skipped) continue;
        const std::string where = Join(path, key);
        auto found = j.find(key);
        if (found == j.end()) {
            Problem(path, "missing key \"" + key + "\" (using " + it.value().dump() + ")");
            continue;
        }
        engine::Json trial = defaults;
        trial[key] = *found;
        std::string error;
        auto record = engine::FromJson<T>(trial, &error);
        if (!record) {
            Problem(where, CleanMessage(error) + " (found " + Shown(*found) + ")");
            continue;
        }
        const engine::Json read = engine::Json(*record)[key];
        if (!SameValue(*found, read)) {
            Problem(where, Shown(*found) +
                               " cannot be held exactly (whole 32-bit numbers "
                               "expected); using " +
                               it.value().dump());
            continue;
        }
        fields[key] = read;
    }
    return fields.get<T>();
}

template <class T>
std::vector<T> RecordReader::RecordArray(const engine::Json& j, const std::string& path) {
    std::vector<T> out;
    if (!j.is_array()) {
        Problem(path, std::string("expected an array, found ") + j.type_name());
        return out;
    }
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string where = path + "[" + std::to_string(i) + "]";
        if (!j[i].is_object()) {
            Problem(where, std::string("expected an object, found ") + j[i].type_name() +
                               "; entry dropped");
            continue;
        }
        out.push_back(Record<T>(j[i], where));
    }
    return out;
}

template <class T>
void RecordReader::RecordField(const engine::Json& obj, std::string_view key, T& out,
                               const std::string& path) {
    auto found = obj.find(key);
    if (found == obj.end()) {
        Problem(path.empty() ? "root" : path, "missing key \"" + std::string(key) + "\"");
        return;
    }
    out = Record<T>(*found, Join(path, key));
}

template <class T>
void RecordReader::ArrayField(const engine::Json& obj, std::string_view key, std::vector<T>& out,
                              const std::string& path) {
    auto found = obj.find(key);
    if (found == obj.end()) {
        Problem(path.empty() ? "root" : path, "missing key \"" + std::string(key) + "\"");
        return;
    }
    out = RecordArray<T>(*found, Join(path, key));
}

}  // namespace game
