/*
 * Keeps every material for the life of the process and hands out shared pointers to them. Load
 * reads a file through FromJson, which checks the keys and passes the result to Intern, the one
 * place where materials are stored and numbered. Unnamed materials are shared by value and named
 * ones by path.
 */
#include "engine/render/material.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// `all` owns the materials; both maps hold plain pointers into it, so entries must not be removed.
struct MaterialStore {
    std::vector<std::unique_ptr<Material>> all;
    std::map<std::string, const Material*, std::less<>> byPath;
    std::map<std::tuple<float, float, float, float, std::string, bool, bool, bool>, const Material*> byValue;
};

MaterialStore& Store() {
    static MaterialStore s;
    return s;
}

}  // namespace

const Material* Materials::Intern(const Material& desc) {
    MaterialStore& s = Store();
    const auto key = std::make_tuple(desc.color.r, desc.color.g, desc.color.b, desc.color.a, desc.texture,
                                     desc.lit, desc.transparent, desc.doubleSided);
    // Named materials bypass the value map, so one never stands in for an equal inline material.
    if (desc.name.empty()) {
        if (auto it = s.byValue.find(key); it != s.byValue.end()) return it->second;
    }
    auto m = std::make_unique<Material>(desc);
    // Ids start at 1, leaving 0 for a Material that was never interned. Any id copied in from
    // `desc` is replaced.
    m->id = static_cast<uint32_t>(s.all.size() + 1);
    const Material* raw = m.get();
    s.all.push_back(std::move(m));
    if (desc.name.empty()) s.byValue.emplace(key, raw);
    return raw;
}

const Material* Materials::FromJson(const nlohmann::json& j, std::string* error) {
    if (!j.is_object()) {
        if (error) *error = "expected a material object";
        return nullptr;
    }
    Material m;
    for (auto& [key, v] : j.items()) {
        std::string why;
        if (key == "color") {
            auto c = Color::FromJson(v, &why);
            if (!c) {
                if (error) *error = "color: " + why;
                return nullptr;
            }
            m.color = *c;
        } else if (key == "texture" && v.is_string()) {
            m.texture = v.get<std::string>();
        } else if ((key == "lit" || key == "transparent" || key == "doubleSided") && v.is_boolean()) {
            (key == "lit" ? m.lit : key == "transparent" ? m.transparent : m.doubleSided) = v.get<bool>();
        } else if (key == "texture" || key == "lit" || key == "transparent" || key == "doubleSided") {
            if (error) *error = key + ": " + (key == "texture" ? "expected a string" : "expected true or false");
            return nullptr;
        } else {
            if (error) *error = "unknown material key \"" + key + "\"";
            return nullptr;
        }
    }
    // Reached after every key has passed, so a faulty object stores nothing.
    return Intern(m);
}

const Material* Materials::Load(std::string_view path) {
    MaterialStore& s = Store();
    // A null result counts as a hit: that path failed earlier and is not read again.
    if (auto it = s.byPath.find(path); it != s.byPath.end()) return it->second;
    const Material* result = nullptr;
    if (auto j = Assets::LoadJson(path)) {
        std::string error;
        const Material* inner = FromJson(*j, &error);
        if (inner) {
            // The interned material is shared and const, so the name goes on a copy, which gets
            // its own id.
            Material named = *inner;
            named.name = std::string(path);
            result = Intern(named);
        } else {
            Assets::ReportError(std::string(path) + ": " + error);
        }
    }
    // Remember failures too, so a broken file is reported once, not every frame.
    s.byPath.emplace(std::string(path), result);
    return result;
}

const Material* Materials::Default() {
    static const Material* d = Intern(Material{});
    return d;
}

}  // namespace engine
