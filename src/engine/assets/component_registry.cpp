/*
 * Keeps the table of component types, reachable by name and by C++ type, and holds the JSON
 * readers that need no template parameter. RegisterType creates or refreshes an entry, the two
 * Find overloads look one up, and Create runs its factory. The readers report faults through the
 * FieldContext they are given and return false when a value has the wrong form, so a caller can
 * skip that field and go on. Entries are never erased, so a ComponentType pointer from Find may be
 * kept.
 */
#include "engine/assets/component_registry.h"

#include <map>
#include <unordered_map>

#include "engine/assets/assets.h"

namespace engine {
namespace {

struct RegistryState {
    // Owns the types. The unique_ptr keeps an entry's address fixed, and std::less<> lets Find
    // search with a string_view without building a string.
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName;
    std::unordered_map<std::type_index, ComponentType*> byType;
};

RegistryState& State() {
    static RegistryState s;
    return s;
}

}  // namespace

void FieldContext::Error(const std::string& message) const {
    const std::string text = where + ": " + message;
    // The list is optional; the text reaches Assets::ReportError either way.
    if (errors) errors->push_back(text);
    Assets::ReportError(text);
}

bool ReadFloats(const Json& j, float* out, int n, FieldContext& ctx) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) {
        ctx.Error("expected an array of " + std::to_string(n) + " numbers");
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            ctx.Error("expected an array of " + std::to_string(n) + " numbers");
            return false;
        }
        // Tested before the conversion: 1e39 fits a double but not a float.
        if (!FloatFits(j[i])) {
            ctx.Error("number " + std::to_string(i + 1) +
                      " is beyond the range of a float (about 3.4e38)");
            return false;
        }
        // Elements are written as they pass, so a fault at the third leaves the first two in
        // `out`; on false the caller must drop it.
        out[i] = j[i].get<float>();
    }
    return true;
}

bool ReadRefPath(const Json& j, std::string& path, FieldContext& ctx) {
    if (j.is_string()) {
        path = j.get<std::string>();
        return true;
    }
    if (j.is_object() && j.contains("ref") && j["ref"].is_string()) {
        path = j["ref"].get<std::string>();
        return true;
    }
    ctx.Error("expected an object path (a string) or null");
    return false;
}

bool ReadTemplatePath(const Json& j, std::string& path, FieldContext& ctx) {
    if (j.is_null()) {
        path.clear();
        return true;
    }
    if (!j.is_string()) {
        ctx.Error("expected a template path (a string) or null");
        return false;
    }
    path = j.get<std::string>();
    // A missing template is reported, yet the path is kept and the read succeeds.
    if (!path.empty() && !Assets::Exists(path)) ctx.Error("template \"" + path + "\" not found");
    return true;
}

const FieldInfo* ComponentType::FindField(std::string_view field) const {
    for (const FieldInfo& f : fields) {
        if (f.name == field) return &f;
    }
    return nullptr;
}

ComponentType& ComponentRegistry::RegisterType(const std::string& name, std::type_index cppType,
                                               std::function<std::unique_ptr<Component>()> create) {
    RegistryState& s = State();
    // A known name keeps its ComponentType object, so parsed templates pointing to it stay valid.
    // Pointers from FindField do not, because the fields are cleared below.
    auto it = s.byName.find(name);
    if (it == s.byName.end()) {
        auto t = std::make_unique<ComponentType>();
        t->name = name;
        it = s.byName.emplace(name, std::move(t)).first;
    }
    // Registering again (a second Engine in tests) refreshes the factory and fields.
    ComponentType& t = *it->second;
    t.create = std::move(create);
    t.fields.clear();
    s.byType[cppType] = &t;
    return t;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    RegistryState& s = State();
    auto it = s.byName.find(name);
    return it == s.byName.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
    RegistryState& s = State();
    auto it = s.byType.find(type);
    return it == s.byType.end() ? nullptr : it->second;
}

std::unique_ptr<Component> ComponentRegistry::Create(const ComponentType& type) {
    if (!type.create) return nullptr;
    std::unique_ptr<Component> c = type.create();
    c->typeName_ = type.name;
    return c;
}

}  // namespace engine
