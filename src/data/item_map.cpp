/*
 * Searches and extends the item vector; Set and Add both look the key up before appending, which
 * keeps keys unique.
 */
#include "data/item_map.h"

namespace game {

const int* ItemMap::Find(std::string_view key) const {
    for (const Entry& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

int* ItemMap::Find(std::string_view key) {
    for (Entry& e : entries_)
        if (e.first == key) return &e.second;
    return nullptr;
}

void ItemMap::Set(std::string_view key, int amount) {
    // Overwriting in place leaves the item where it stands in the enumeration order.
    if (int* v = Find(key)) {
        *v = amount;
        return;
    }
    entries_.emplace_back(std::string(key), amount);
}

bool ItemMap::Add(std::string_view key, int amount) {
    if (Contains(key)) return false;
    entries_.emplace_back(std::string(key), amount);
    return true;
}

}  // namespace game
