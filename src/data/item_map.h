// data — the player's items: name -> amount, enumerated in the order of first insertion.
//
// The stored form lists items in enumeration order, so the order must be stable across runs;
// a handful of items at most, so a vector searched linearly is the whole structure.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

class ItemMap {
  public:
    using Entry = std::pair<std::string, int>;

    // nullptr when the item is not present. Valid until the next insertion.
    const int* Find(std::string_view key) const;
    int* Find(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // Sets the amount, appending the item when it is new.
    void Set(std::string_view key, int amount);
    // Appends a new item; false (and nothing changes) when the key is already present.
    bool Add(std::string_view key, int amount);
    void Clear() { entries_.clear(); }

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    bool operator==(const ItemMap& other) const = default;

  private:
    std::vector<Entry> entries_;
};

}  // namespace game
