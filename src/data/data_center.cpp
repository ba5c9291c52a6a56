/*
 * Keeps the player's item amounts in memory and mirrors them to the preference store as one text,
 * next to the configuration and the skin flags. Spending and adding go through UseItem and
 * AddItem, which end a change with Save; the money methods are thin wrappers over the item calls.
 * Load reads the configuration first and the items second, and neither part's failure stops the
 * other. A stored text that fails its checks passes through KeepDamagedAside before the items are
 * touched. Skins bypass the item store: each owned skin has an integer preference of its own.
 */
#include "data/data_center.h"

#include <spdlog/spdlog.h>

#include <limits>
#include <set>

#include "data/data_manager.h"
#include "data/g.h"
#include "data/transform_dictionary.h"
#include "engine/prefs/prefs.h"

namespace game {

namespace {

// The sum is made in long long so it cannot overflow before it is clamped: 2147483000 + 1000 gives
// 2147483647, not a negative balance.
int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

// The whole key/value pairs that can still be read from a damaged stored text: a string key
// with a whole 32-bit amount at the same index; the first of a repeated key wins.
ItemMap Salvage(const std::string& text) {
    ItemMap out;
    // Recovery needs a text that still parses as a JSON object; one cut off halfway yields an
    // empty map.
    auto root = engine::ParseJson(text);
    if (!root || !root->is_object()) return out;
    auto keys = root->find("keys");
    auto values = root->find("values");
    if (keys == root->end() || values == root->end() || !keys->is_array() || !values->is_array())
        return out;
    // The shorter array sets the end: with three keys and two values the third key is dropped and
    // the first two pairs survive.
    for (size_t i = 0; i < keys->size() && i < values->size(); ++i) {
        const engine::Json& k = (*keys)[i];
        const engine::Json& v = (*values)[i];
        if (!k.is_string() || !v.is_number_integer()) continue;
        // Large unsigned numbers are tested before the signed read below, where
        // 18446744073709551615 would come out as -1 and pass the range check.
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t{std::numeric_limits<int>::max()})
            continue;
        const long long amount = v.get<long long>();
        if (amount > std::numeric_limits<int>::max() || amount < std::numeric_limits<int>::min())
            continue;
        out.Add(k.get<std::string>(), static_cast<int>(amount));
    }
    return out;
}

std::string SkinKey(int skinID) {
    return "SKIN" + std::to_string(skinID);
}

}  // namespace

int DataCenter::GetItemAmount(std::string_view itemKey) const {
    const int* v = items.Find(itemKey);
    return v ? *v : 0;
}

bool DataCenter::HasEnoughItems(std::string_view itemKey, int targetAmount) const {
    return GetItemAmount(itemKey) >= targetAmount;
}

bool DataCenter::UseItem(std::string_view itemKey, int amount) {
    if (amount < 0) {
        // Spending a negative amount would create items out of nothing.
        spdlog::error("data_center: refused to use {} of \"{}\": the amount is negative", amount,
                      itemKey);
        return false;
    }
    int* v = items.Find(itemKey);
    const int have = v ? *v : 0;
    if (have < amount) return false;
    // Past this line v cannot be null: an unknown item counts as 0, so a positive amount has
    // already failed, and zero leaves here without a save.
    if (amount == 0) return true;
    *v = have - amount;
    Save();
    return true;
}

void DataCenter::AddItem(std::string_view itemKey, int amount) {
    items.Set(itemKey, SaturatingAdd(GetItemAmount(itemKey), amount));
    Save();
}

bool DataCenter::HasEnoughMoney(int amount) const {
    return HasEnoughItems(G::MONEY, amount);
}
int DataCenter::GetMoney() const {
    return GetItemAmount(G::MONEY);
}
void DataCenter::AddMoney(int amount) {
    AddItem(G::MONEY, amount);
}
void DataCenter::UseMoney(int amount) {
    UseItem(G::MONEY, amount);
}

bool DataCenter::Save() {
    // The whole store is written anew for each change, not just the item that moved.
    engine::Prefs::SetString(G::DATA_CENTER, TransformDictionary(items).ToText());
    return engine::Prefs::Save();
}

bool DataCenter::Load() {
    auto loaded = DataManager::GetInstance().LoadGameData("game_data");
    if (loaded) gd = std::move(*loaded);
    // The ItemsState is dropped here, so the result speaks for the configuration alone.
    LoadItems();
    return loaded.has_value();
}

bool DataCenter::Load(std::string_view gameDataText) {
    const bool configOk = LoadConfig(gameDataText);
    LoadItems();
    return configOk;
}

bool DataCenter::LoadConfig(std::string_view gameDataText, std::string_view resourceName) {
    // The text is read into a separate GameData and moved in whole, so a failed read cannot leave
    // gd half replaced.
    auto loaded = DataManager::GetInstance().ReadGameData(gameDataText, resourceName);
    if (!loaded) return false;
    gd = std::move(*loaded);
    return true;
}

DataCenter::ItemsState DataCenter::LoadItems() {
    if (!engine::Prefs::HasKey(G::DATA_CENTER)) return ItemsState::Absent;
    // A sentinel no stored text can equal tells "absent or another type" from "empty text".
    static constexpr std::string_view kNotText = "\x01not text\x01";
    const std::string text = engine::Prefs::GetString(G::DATA_CENTER, kNotText);
    if (text == kNotText) {
        spdlog::error("data_center: the stored item store is not text; items left as they are");
        return ItemsState::NotText;
    }
    // An empty text counts as nothing stored, not as damage, so no copy is set aside.
    if (text.empty()) return ItemsState::Absent;

    std::string why;
    auto record = TransformDictionary::FromText(text, &why);
    // Both failures share why: a text that cannot be parsed leaves the parser's reason in it, a
    // parsed but inconsistent record leaves the one from Fault. An empty reason is the pass mark.
    if (record && (why = record->Fault()).empty()) {
        items = record->ToDictionary();
        return ItemsState::Loaded;
    }

    KeepDamagedAside(text);
    if (items.empty()) {
        items = Salvage(text);
        spdlog::error(
            "data_center: the stored item store is damaged ({}); it is kept under \"{}\" "
            "and {} item(s) were recovered from it (Money {})",
            why, kDamagedKey, items.size(), GetMoney());
    } else {
        spdlog::error(
            "data_center: the stored item store is damaged ({}); it is kept under \"{}\" "
            "and the items in memory (Money {}) are kept",
            why, kDamagedKey, GetMoney());
    }
    return ItemsState::Damaged;
}

void DataCenter::KeepDamagedAside(const std::string& text) {
    // Slots fill in order, n = 1 being the plain key and n = 3 the key ending in "_3". Each
    // occupied slot is compared before the next is tried, so loading the same damaged text again
    // before a Save uses no further slot.
    for (int n = 1; n <= 9; ++n) {
        const std::string key =
            n == 1 ? std::string(kDamagedKey) : std::string(kDamagedKey) + "_" + std::to_string(n);
        if (!engine::Prefs::HasKey(key)) {
            engine::Prefs::SetString(key, text);
            engine::Prefs::Save();
            return;
        }
        if (engine::Prefs::GetString(key) == text) return;  // this text is already kept
    }
    spdlog::error("data_center: {} damaged copies are already kept; this one is not copied", 9);
}

void DataCenter::SaveSkin(int skinID) {
    engine::Prefs::SetInt(G::SKIN, skinID);
    engine::Prefs::Save();
}

int DataCenter::GetSkinID() const {
    return engine::Prefs::GetInt(G::SKIN, 0);
}

void DataCenter::GetSkin(int skinID) {
    // The bounds 1 and 8 are repeated in LoadSkin; both must change together, or a skin could be
    // stored that never reads as owned.
    if (skinID < 1 || skinID > 8) return;
    // Flushed at once: the skin is usually paid for, and the gold spent is already on disk.
    engine::Prefs::SetInt(SkinKey(skinID), 1);
    engine::Prefs::Save();
}

bool DataCenter::LoadSkin(int skinID) const {
    if (skinID < 1 || skinID > 8) return false;
    return engine::Prefs::GetInt(SkinKey(skinID), 0) == 1;
}

}  // namespace game
