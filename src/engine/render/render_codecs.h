// engine/render — how render field types are read from templates (see component_registry.h):
//   Color              "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] from 0 to 1
//   const Mesh*        a mesh name ("capsule", "rounded_box", ...)
//   const Material*    a material file path ("Materials/UnitBlue") or an inline material object
// Game components may use these types for their own fields.
#pragma once

#include "engine/assets/component_registry.h"
#include "engine/render/color.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

template <>
struct FieldCodec<Color> {
    static bool Read(const Json& j, Color& out, FieldContext& ctx) {
        std::string error;
        auto c = Color::FromJson(j, &error);
        if (!c) {
            ctx.Error(error);
            return false;
        }
        out = *c;
        return true;
    }
};

template <>
struct FieldCodec<const Mesh*> {
    static bool Read(const Json& j, const Mesh*& out, FieldContext& ctx) {
        if (!j.is_string()) {
            ctx.Error("expected a mesh name");
            return false;
        }
        const Mesh* m = Meshes::Get(j.get_ref<const std::string&>());
        if (!m) {
            std::string names;
            for (const auto& n : Meshes::BuiltInNames()) names += (names.empty() ? "" : ", ") + n;
            ctx.Error("unknown mesh \"" + j.get<std::string>() + "\" (built-in meshes: " + names + ")");
            return false;
        }
        out = m;
        return true;
    }
};

template <>
struct FieldCodec<const Material*> {
    static bool Read(const Json& j, const Material*& out, FieldContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (j.is_string()) {
            const Material* m = Materials::Load(j.get_ref<const std::string&>());
            if (!m) {
                ctx.Error("material \"" + j.get<std::string>() + "\" could not be loaded");
                return false;
            }
            out = m;
            return true;
        }
        std::string error;
        const Material* m = Materials::FromJson(j, &error);
        if (!m) {
            ctx.Error(error);
            return false;
        }
        out = m;
        return true;
    }
};

}  // namespace engine
