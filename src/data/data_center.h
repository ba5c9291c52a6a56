// data — the player's item store (gold is the item "Money") and the loaded configuration.
//
// Items live in memory and are stored as one text under the preference "data_center"
// (TransformDictionary form). Every change of an item is stored and flushed to disk at once,
// so gold the player has seen credited survives a killed process. A stored text that cannot
// be read is never overwritten silently: it is logged, copied aside under
// "data_center_damaged" (flushed) and whatever can be read from it is recovered.
// Main thread only, like the preference store.
#pragma once

#include <string>
#include <string_view>

#include "data/game_data.h"
#include "data/item_map.h"

namespace game {

class DataCenter {
  public:
    GameData gd;    // the configuration; replaced by each successful Load
    ItemMap items;  // amounts of the player's items

    // What LoadItems found under "data_center".
    enum class ItemsState {
        Absent,   // nothing stored: items left as they were
        Loaded,   // a sound store: items replaced by it
        Damaged,  // unreadable or inconsistent: kept aside; see LoadItems
        NotText,  // the key holds a number instead of text: items left as they were
    };

    // Where a damaged stored text is kept. When that key already holds a different damaged
    // text, "_2" ... "_9" are used, so no earlier copy is replaced.
    static constexpr std::string_view kDamagedKey = "data_center_damaged";

    int GetItemAmount(std::string_view itemKey) const;  // 0 for an unknown item
    bool HasEnoughItems(std::string_view itemKey, int targetAmount) const;
    // Below `amount` (or a negative amount): false, nothing changes. Else subtract, save, true.
    bool UseItem(std::string_view itemKey, int amount);
    // Adds (creating the item at `amount`) and saves. The sum stops at the int range instead of
    // wrapping around.
    void AddItem(std::string_view itemKey, int amount);

    bool HasEnoughMoney(int amount) const;
    int GetMoney() const;
    void AddMoney(int amount);
    void UseMoney(int amount);  // the result of UseItem is dropped: callers check first

    // Stores `items` under "data_center" and flushes the preference store. False when the
    // flush failed (the store logs why and retries at the next flush).
    bool Save();

    // Loads the configuration, then the stored items. The text-less form reads the resource
    // "game_data" through the engine's asset roots. Returns whether a configuration was loaded; on
    // failure (missing or broken "game_data", logged) `gd` keeps what it held before. Items load
    // either way.
    bool Load();
    bool Load(std::string_view gameDataText);
    // The configuration part of Load.
    bool LoadConfig(std::string_view gameDataText, std::string_view resourceName = "game_data");
    // The items part of Load. A damaged store is logged and copied aside; the items become
    // what could be recovered from it (whole key/value pairs, first of a repeated key) when
    // nothing is held in memory yet, otherwise the items in memory (what this process last
    // saved) are kept. The damaged text stays under "data_center" until the next Save.
    ItemsState LoadItems();

    void SaveSkin(int skinID);  // the skin in use, under "unlock_skin"; flushed
    int GetSkinID() const;      // 0 when absent
    void GetSkin(int skinID);   // owns skin 1 ... 8 ("SKIN<n>" := 1, flushed); other ids: nothing
    bool LoadSkin(int skinID) const;  // whether skin 1 ... 8 is owned; false for other ids

  private:
    void KeepDamagedAside(const std::string& text);
};

}  // namespace game
