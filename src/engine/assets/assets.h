// engine/assets — resources by path.
//
// Paths are relative to the asset roots (assets/ of the source tree, then the build's generated
// assets), with or without the ".json" ending: "Level/Map1", "RolePrefabs/Role", "game_data".
// Loaded templates are cached for the life of the process (ClearCache drops them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/json_mapper.h"

namespace engine {

class Template;

class Assets {
public:
    static const std::vector<std::string>& Roots();
    static void SetRoots(std::vector<std::string> roots);
    static void AddRootFront(std::string root);  // searched first (tests' fixtures)

    // The file behind `path` ("x" finds x, then x.json), or nullopt.
    static std::optional<std::string> Resolve(std::string_view path);
    static bool Exists(std::string_view path);
    // Logs an error naming the path when missing (quiet = no log).
    static std::optional<std::string> LoadText(std::string_view path, bool quiet = false);
    static std::optional<Json> LoadJson(std::string_view path);
    template <class T>
    static std::optional<T> LoadRecord(std::string_view path);
    static const Template* LoadTemplate(std::string_view path);
    static void ClearCache();
    // Rises whenever ClearCache drops the loaded templates (so do SetRoots and AddRootFront):
    // what kept a template pointer must load it again.
    static uint64_t CacheGeneration();

    // Every error reported by loading and instantiation since the last call (for tests and the
    // content validator).
    static std::vector<std::string> TakeErrors();
    static void ReportError(const std::string& message);
};

template <class T>
std::optional<T> Assets::LoadRecord(std::string_view path) {
    auto j = LoadJson(path);
    if (!j) return std::nullopt;
    std::string error;
    auto r = FromJson<T>(*j, &error);
    if (!r) ReportError(std::string(path) + ": " + error);
    return r;
}

}  // namespace engine
