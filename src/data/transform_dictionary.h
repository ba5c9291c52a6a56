// data — the stored form of the item store: two parallel arrays, written without spaces in the
// items' enumeration order, e.g. {"keys":["Money"],"values":[1250]}.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/item_map.h"

namespace game {

struct TransformDictionary {
    std::vector<std::string> keys;
    std::vector<int> values;  // values[i] belongs to keys[i]

    TransformDictionary() = default;
    explicit TransformDictionary(const ItemMap& items);

    // keys[i] -> values[i] for every index of keys. Only meaningful for a sound record
    // (IsSound()); DataCenter checks before it calls this.
    ItemMap ToDictionary() const;

    // Why this record cannot be turned into items as it stands ("" when it can): fewer values
    // than keys, or a key that appears twice.
    std::string Fault() const;
    bool IsSound() const { return Fault().empty(); }

    std::string ToText() const;  // the stored text
    // The record in `text`: both arrays must be present, `keys` strings and `values` whole
    // 32-bit numbers. nullopt, with the reason in `error`, otherwise.
    static std::optional<TransformDictionary> FromText(std::string_view text, std::string* error);
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(TransformDictionary, keys, values)

}  // namespace game
