/*
 * Splits an item map into parallel key and value arrays, rebuilds the map from them, and carries
 * the arrays to and from JSON text. FromText checks the JSON's shape and numbers, but lets uneven
 * lengths and repeated keys through. Those are left to Fault, so a record read from text needs
 * that check before ToDictionary.
 */
#include "data/transform_dictionary.h"

#include <set>

#include "data/record_reader.h"
#include "engine/assets/json_mapper.h"

namespace game {

TransformDictionary::TransformDictionary(const ItemMap& items) {
    keys.reserve(items.size());
    values.reserve(items.size());
    for (const auto& [key, amount] : items) {
        keys.push_back(key);
        values.push_back(amount);
    }
}

ItemMap TransformDictionary::ToDictionary() const {
    ItemMap items;
    // Stops at the shorter array, so an uneven record cannot be read out of bounds: 3 keys with 2
    // values add two items.
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) items.Add(keys[i], values[i]);
    return items;
}

std::string TransformDictionary::Fault() const {
    // Surplus values are no fault: 1 key with 2 values passes, and ToDictionary leaves the second
    // value out.
    if (values.size() < keys.size())
        return std::to_string(keys.size()) + " keys but only " + std::to_string(values.size()) +
               " values";
    // The views point into keys, which stays unchanged while the set lives.
    std::set<std::string_view> seen;
    for (const std::string& k : keys)
        if (!seen.insert(k).second) return "the key \"" + k + "\" appears twice";
    return "";
}

std::string TransformDictionary::ToText() const {
    return engine::ToJsonText(*this);
}

std::optional<TransformDictionary> TransformDictionary::FromText(std::string_view text,
                                                                 std::string* error) {
    std::string why;
    auto root = engine::ParseJson(text, &why);
    if (!root) {
        if (error) *error = "not valid JSON: " + RecordReader::CleanMessage(why);
        return std::nullopt;
    }
    if (!root->is_object()) {
        if (error) *error = std::string("expected an object, found ") + root->type_name();
        return std::nullopt;
    }
    for (const char* key : {"keys", "values"}) {
        auto it = root->find(key);
        if (it == root->end() || !it->is_array()) {
            if (error) *error = std::string("\"") + key + "\" is missing or not an array";
            return std::nullopt;
        }
    }
    auto record = engine::FromJson<TransformDictionary>(*root, &why);
    if (!record) {
        if (error) *error = RecordReader::CleanMessage(why);
        return std::nullopt;
    }
    // A number such as 1.5 can be narrowed on its way into an int, so the ints are turned back
    // into JSON and compared with the numbers as written.
    if (!RecordReader::SameValue((*root)["values"], engine::Json(record->values))) {
        if (error) *error = "\"values\" holds numbers that are not whole 32-bit amounts";
        return std::nullopt;
    }
    return record;
}

}  // namespace game
