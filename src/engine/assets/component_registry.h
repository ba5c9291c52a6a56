// engine/assets — the component registry: which component types a template may name, and how
// their fields are read from JSON.
//
// Each component type registers once, at start-up, with its fields by name:
//   ComponentRegistry::Register<Mutiple>("Mutiple")
//       .Field("multipleCount", &Mutiple::multipleCount)
//       .Field("label", &Mutiple::label);          // Ref<...> fields take object paths
// A field's JSON form follows its C++ type (FieldCodec below): numbers, bools, strings, enums as
// integers, vectors as arrays [x, y, z], rotations as Euler angles [x, y, z], Ref<T> as a path of
// object names relative to the template's root ("Body/Weapon"; "" is the root itself) or null,
// TemplateRef as an asset path, std::vector<T> as an array. Any other type is read with its
// nlohmann from_json.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/behaviour.h"
#include "engine/assets/json_mapper.h"
#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"

namespace engine {

using Json = nlohmann::json;
class Template;
class TemplateRef;

// Where a field is being read: for error messages and for references resolved after the tree is
// built.
struct FieldContext {
    struct Fixup {
        SceneObject* base = nullptr;  // paths are relative to it; null: relative to the scene
        std::string path;
        std::string where;            // "file: /json/pointer (Type).field" for messages
        std::function<std::string(SceneObject* target)> assign;  // "" or an error text
    };
    std::string where;  // "file: /json/pointer (Type).field"
    SceneObject* base = nullptr;
    std::vector<Fixup>* fixups = nullptr;
    std::vector<std::string>* errors = nullptr;

    void Error(const std::string& message) const;
};

template <class T, class Enable = void>
struct FieldCodec {
    static bool Read(const Json& j, T& out, FieldContext& ctx) {
        try {
            out = j.get<T>();
            return true;
        } catch (const std::exception& e) {
            ctx.Error(CleanJsonMessage(e.what()));
            return false;
        }
    }
};

template <>
struct FieldCodec<bool> {
    static bool Read(const Json& j, bool& out, FieldContext& ctx) {
        if (j.is_boolean()) {
            out = j.get<bool>();
            return true;
        }
        if (j.is_number_integer()) {
            out = j.is_number_unsigned() ? j.get<uint64_t>() != 0 : j.get<int64_t>() != 0;
            return true;
        }
        ctx.Error("expected true or false");
        return false;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const Json& j, T& out, FieldContext& ctx) {
        if (!j.is_number()) {
            ctx.Error("expected a number");
            return false;
        }
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) {
                ctx.Error("expected a whole number");
                return false;
            }
            if (!WholeNumberFits<T>(j)) {
                ctx.Error("expected a whole number " + WholeNumberRange<T>());
                return false;
            }
        } else if (std::is_same_v<T, float> && !FloatFits(j)) {
            ctx.Error("the number is beyond the range of a float (about 3.4e38)");
            return false;
        }
        out = j.get<T>();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static bool Read(const Json& j, T& out, FieldContext& ctx) {
        // Checked against the type the enumeration is stored in: 300 in a one-byte enumeration
        // would otherwise read as 44.
        using U = std::underlying_type_t<T>;
        if (!j.is_number_integer()) {
            ctx.Error("expected the enumeration's value as a whole number");
            return false;
        }
        if (!WholeNumberFits<U>(j)) {
            ctx.Error("expected a whole number " + WholeNumberRange<U>());
            return false;
        }
        out = static_cast<T>(j.get<U>());
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(const Json& j, std::string& out, FieldContext& ctx) {
        if (!j.is_string()) {
            ctx.Error("expected a string");
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
};

bool ReadFloats(const Json& j, float* out, int n, FieldContext& ctx);

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    static bool Read(const Json& j, glm::vec<N, float, glm::defaultp>& out, FieldContext& ctx) {
        float v[4];
        if (!ReadFloats(j, v, N, ctx)) return false;
        for (int i = 0; i < N; ++i) out[i] = v[i];
        return true;
    }
};

template <>
struct FieldCodec<glm::quat> {
    static bool Read(const Json& j, glm::quat& out, FieldContext& ctx) {
        float v[3];
        if (!ReadFloats(j, v, 3, ctx)) return false;
        out = QuatFromEuler({v[0], v[1], v[2]});
        return true;
    }
};

template <>
struct FieldCodec<Json> {
    static bool Read(const Json& j, Json& out, FieldContext&) {
        out = j;
        return true;
    }
};

// Reads a reference path; registers the assignment to run once the tree exists.
bool ReadRefPath(const Json& j, std::string& path, FieldContext& ctx);

template <class U>
struct FieldCodec<Ref<U>> {
    static bool Read(const Json& j, Ref<U>& out, FieldContext& ctx) {
        std::string path;
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!ReadRefPath(j, path, ctx)) return false;
        Ref<U>* slot = &out;
        // A unit's tree holds a dozen references: room for them is made at the first, so the
        // fix-ups (strings and a call each) are not moved about while the list grows, and a
        // tree without references allocates nothing for them.
        if (ctx.fixups->capacity() == 0) ctx.fixups->reserve(32);
        ctx.fixups->push_back({ctx.base, path, ctx.where, [slot](SceneObject* target) -> std::string {
                                   if constexpr (std::is_same_v<U, SceneObject>) {
                                       *slot = target;
                                   } else if constexpr (std::is_same_v<U, Transform>) {
                                       *slot = target->GetTransform();
                                   } else {
                                       U* c = target->GetComponent<U>();
                                       if (!c) return "the object has no such component";
                                       *slot = c;
                                   }
                                   return {};
                               }});
        return true;
    }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static bool Read(const Json& j, std::vector<E>& out, FieldContext& ctx) {
        if (!j.is_array()) {
            ctx.Error("expected an array");
            return false;
        }
        // Sized once before reading: reference fix-ups keep pointers to the elements.
        out.clear();
        out.resize(j.size());
        bool ok = true;
        // The element's place is written after the field's in the same buffer (read for every
        // element of every copy of a template, it rarely ends up in a message).
        const size_t base = ctx.where.size();
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.where.resize(base);
            ctx.where += '[';
            ctx.where += std::to_string(i);
            ctx.where += ']';
            ok = FieldCodec<E>::Read(j[i], out[i], ctx) && ok;
        }
        ctx.where.resize(base);
        return ok;
    }
};

// An asset path to a template ("Fx/BodySlam"); null or "" for none. Loaded on first use.
bool ReadTemplatePath(const Json& j, std::string& path, FieldContext& ctx);

template <>
struct FieldCodec<TemplateRef> {
    static bool Read(const Json& j, TemplateRef& out, FieldContext& ctx) {
        std::string path;
        if (!ReadTemplatePath(j, path, ctx)) return false;
        out = TemplateRef(path);
        return true;
    }
};

using FieldApply = std::function<bool(Component&, const Json&, FieldContext&)>;

struct FieldInfo {
    std::string name;
    FieldApply apply;
};

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;  // null for abstract types
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view field) const;
};

template <class T>
class ComponentTypeBuilder {
public:
    explicit ComponentTypeBuilder(ComponentType& type) : type_(&type) {}

    template <class M, class Owner>
    ComponentTypeBuilder& Field(std::string name, M Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        Remove(name);
        type_->fields.push_back({std::move(name), [member](Component& c, const Json& j,
                                                           FieldContext& ctx) {
                                     auto* t = dynamic_cast<Owner*>(&c);
                                     return t && FieldCodec<M>::Read(j, t->*member, ctx);
                                 }});
        return *this;
    }
    // A field read by custom code (a setter, a conversion).
    ComponentTypeBuilder& Custom(std::string name,
                                 std::function<bool(T&, const Json&, FieldContext&)> read) {
        Remove(name);
        type_->fields.push_back({std::move(name), [read](Component& c, const Json& j,
                                                         FieldContext& ctx) {
                                     auto* t = dynamic_cast<T*>(&c);
                                     return t && read(*t, j, ctx);
                                 }});
        return *this;
    }
    // Takes over the fields of an already registered base type.
    template <class Base>
    ComponentTypeBuilder& Inherit();

private:
    void Remove(const std::string& name) {
        auto& f = type_->fields;
        for (auto it = f.begin(); it != f.end(); ++it) {
            if (it->name == name) {
                f.erase(it);
                return;
            }
        }
    }
    ComponentType* type_;
};

class ComponentRegistry {
public:
    template <class T>
    static ComponentTypeBuilder<T> Register(const std::string& name) {
        std::function<std::unique_ptr<Component>()> create;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            create = [] { return std::unique_ptr<Component>(new T()); };
        }
        ComponentType& type = RegisterType(name, std::type_index(typeid(T)), std::move(create));
        ComponentTypeBuilder<T> b(type);
        if constexpr (std::is_base_of_v<Behaviour, T>) {
            b.Custom("enabled", [](T& t, const Json& j, FieldContext& ctx) {
                bool e = true;
                if (!FieldCodec<bool>::Read(j, e, ctx)) return false;
                t.SetEnabled(e);
                return true;
            });
        }
        return b;
    }
    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(std::type_index type);
    // Makes a component of a registered type, named so TypeName() answers.
    static std::unique_ptr<Component> Create(const ComponentType& type);

private:
    static ComponentType& RegisterType(const std::string& name, std::type_index cppType,
                                       std::function<std::unique_ptr<Component>()> create);
};

template <class T>
template <class Base>
ComponentTypeBuilder<T>& ComponentTypeBuilder<T>::Inherit() {
    static_assert(std::is_base_of_v<Base, T>);
    if (const ComponentType* base = ComponentRegistry::Find(std::type_index(typeid(Base)))) {
        for (const FieldInfo& f : base->fields) {
            Remove(f.name);
            type_->fields.push_back(f);
        }
    }
    return *this;
}

}  // namespace engine
