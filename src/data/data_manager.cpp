/*
 * Turns JSON text into a GameData and tolerates damage below the root. The text comes from a file,
 * from the engine's assets or straight from the caller; ParseRoot decides whether it is usable at
 * all, and ReadGameData then fills the record section by section before running Init and Validate.
 * Problems gather in a RecordReader that lives for one call. Missing text or an unusable root
 * gives no result, while faults found in single sections are reported and the record is still
 * returned.
 */
#include "data/data_manager.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/assets/assets.h"

namespace game {

DataManager& DataManager::GetInstance() {
    // Built on the first call; the language guarantees a single construction even if threads race
    // here.
    static DataManager instance;
    return instance;
}

std::optional<engine::Json> DataManager::ParseRoot(std::string_view text, RecordReader& reader) {
    // Text of blanks alone is caught before the parser, so the report says it is empty instead of
    // quoting a syntax error.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        reader.Problem("", "the text is empty; no level can be built");
        return std::nullopt;
    }
    std::string error;
    auto root = engine::ParseJson(text, &error);
    if (!root) {
        reader.Problem(
            "", "not valid JSON: " + RecordReader::CleanMessage(error) + "; no level can be built");
        return std::nullopt;
    }
    // Valid JSON such as [] or 3 stops here, because the sections are looked up by key.
    if (!root->is_object()) {
        reader.Problem("", std::string("the root must be a JSON object, found ") +
                               root->type_name() + "; no level can be built");
        return std::nullopt;
    }
    return root;
}

std::optional<GameData> DataManager::ReadGameData(std::string_view text, std::string_view name,
                                                  std::vector<std::string>* problems) const {
    RecordReader reader{std::string(name)};
    auto root = ParseRoot(text, reader);
    if (!root) {
        // The caller's list is replaced, not appended to, so a reused vector holds this read's
        // problems only.
        if (problems) *problems = reader.Problems();
        return std::nullopt;
    }
    GameData gd;
    reader.ArrayField(*root, "levels", gd.levels);
    reader.RecordField(*root, "adsConfig", gd.adsConfig);
    // The ladders are read entry by entry so one broken rung does not empty a whole ladder.
    if (auto up = root->find("upgradeData"); up == root->end()) {
        reader.Problem("root", "missing key \"upgradeData\"");
    } else if (!up->is_object()) {
        reader.Problem("upgradeData", std::string("expected an object, found ") + up->type_name());
    } else {
        // This assignment replaces the whole upgradeData, so it must come before the three ladder
        // reads below, which would otherwise be wiped. The keys named in the call are the ones
        // those reads handle.
        gd.upgradeData = reader.Record<UpgradeData>(
            *up, "upgradeData", {"upgradeCountLevels", "upgradeAttackLevels", "upgradeEarnLevels"});
        reader.ArrayField(*up, "upgradeCountLevels", gd.upgradeData.upgradeCountLevels,
                          "upgradeData");
        reader.ArrayField(*up, "upgradeAttackLevels", gd.upgradeData.upgradeAttackLevels,
                          "upgradeData");
        reader.ArrayField(*up, "upgradeEarnLevels", gd.upgradeData.upgradeEarnLevels,
                          "upgradeData");
    }
    reader.ArrayField(*root, "bossDatas", gd.bossDatas);
    reader.ArrayField(*root, "mapDatas", gd.mapDatas);
    reader.RecordField(*root, "rewardConfig", gd.rewardConfig);
    reader.RecordField(*root, "userConfig", gd.userConfig);
    reader.ArrayField(*root, "unlock", gd.unlock);

    gd.Init();
    // Validate runs after Init and so checks the initialised record; its findings join the problem
    // list but do not turn the result into a failure.
    for (const std::string& line : gd.Validate()) reader.Problem("", line);
    if (problems) *problems = reader.Problems();
    return gd;
}

std::optional<std::string> DataManager::ReadTextFile(const std::string& path,
                                                     std::string_view name) {
    // Binary mode keeps the bytes as stored, with no newline translation on any platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        spdlog::error("{}: cannot open {}: {}", name, path, std::strerror(errno));
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file is not a read error here: it returns an empty string, which ParseRoot then
    // reports.
    if (in.bad()) {
        spdlog::error("{}: cannot read {}", name, path);
        return std::nullopt;
    }
    return text.str();
}

std::optional<GameData> DataManager::ReadGameDataFile(const std::string& path,
                                                      std::vector<std::string>* problems) const {
    auto text = ReadTextFile(path, "game_data");
    if (!text) {
        // The system's reason for the failure goes to the log only; the caller's list gets this
        // one line.
        if (problems) *problems = {"game_data: cannot read " + path};
        return std::nullopt;
    }
    return ReadGameData(*text, "game_data", problems);
}

std::optional<GameData> DataManager::LoadGameData(std::string_view name,
                                                  std::vector<std::string>* problems) const {
    // The loader is asked to be quiet because the error below reports the missing resource, with
    // the same line going to the log and to the caller.
    auto text = engine::Assets::LoadText(name, /*quiet=*/true);
    if (!text) {
        const std::string line =
            std::string(name) + ": the configuration resource is missing; no level can be built";
        spdlog::error("{}", line);
        if (problems) *problems = {line};
        return std::nullopt;
    }
    return ReadGameData(*text, name, problems);
}

std::string DataManager::DefaultGameDataPath() {
    return std::string(CROWDKEEP_ASSET_DIR) + "/game_data.json";
}

}  // namespace game
