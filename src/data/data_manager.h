// data — turns resource text into configuration records.
//
// The text comes from the caller, or LoadGameData reads the resource "game_data" through the
// engine's asset roots (assets/game_data.json); ReadTextFile and ReadGameDataFile read a path
// for tools and tests. Nothing here throws:
// every problem is logged as an error that names the resource and what is wrong.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/game_data.h"
#include "data/record_reader.h"

namespace game {

class DataManager {
  public:
    static DataManager& GetInstance();

    // The record T from the JSON text of the resource `name`. Broken JSON or a root that is not
    // an object: nullopt. Otherwise every field that reads is taken and every missing or
    // unreadable one keeps its default (each reported). `problems`, when given, receives one
    // line per problem.
    template <class T>
    std::optional<T> ReadObject(std::string_view text, std::string_view name,
                                std::vector<std::string>* problems = nullptr) const;

    // The full configuration: parsed leniently (a bad entry of a table is dropped, a bad field
    // keeps its default), Init() run, and the content checks of GameData::Validate reported
    // too. nullopt only when the text is not JSON or its root is not an object: then no level
    // can be built and the caller keeps whatever configuration it had.
    std::optional<GameData> ReadGameData(std::string_view text, std::string_view name = "game_data",
                                         std::vector<std::string>* problems = nullptr) const;

    // The resource `name` ("game_data") read through the engine's asset roots. A missing
    // resource is logged as an error naming it; then nullopt.
    std::optional<GameData> LoadGameData(std::string_view name = "game_data",
                                         std::vector<std::string>* problems = nullptr) const;

    // The whole file at `path`; nullopt (and a logged error naming `name` and the path) when it
    // cannot be read.
    static std::optional<std::string> ReadTextFile(const std::string& path, std::string_view name);
    std::optional<GameData> ReadGameDataFile(const std::string& path,
                                             std::vector<std::string>* problems = nullptr) const;

    // assets/game_data.json of the source tree the program was built from.
    static std::string DefaultGameDataPath();

  private:
    DataManager() = default;
    // The root object of `text`, or nullopt with the problem logged and kept.
    static std::optional<engine::Json> ParseRoot(std::string_view text, RecordReader& reader);
};

template <class T>
std::optional<T> DataManager::ReadObject(std::string_view text, std::string_view name,
                                         std::vector<std::string>* problems) const {
    RecordReader reader{std::string(name)};
    std::optional<T> out;
    if (auto root = ParseRoot(text, reader)) out = reader.Record<T>(*root, "");
    if (problems) *problems = reader.Problems();
    return out;
}

}  // namespace game
