// engine/render — materials: how a surface looks.
//
// A material is shared by every renderer that uses it (so they draw instanced together) and lives
// for the whole process. Swapping a renderer's material at run time (skins, team colours) is a
// pointer change: MeshRenderer::SetMaterial.
//
// Data form (a file "Materials/<Name>.json" or inline in a MeshRenderer):
//   { "color": "#3A7BFF", "texture": "UI/coin.png", "lit": true, "transparent": false,
//     "doubleSided": false }
// Every key is optional. Transparent materials blend with what is behind them and are drawn
// back to front after the opaque ones; their colour's alpha sets how see-through they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/render/color.h"

namespace engine {

struct Material {
    std::string name;      // asset path, or "" for inline materials
    Color color;
    std::string texture;   // asset path of an image; "" for none
    bool lit = true;       // false: flat colour, no light (sparks, glowing signs)
    bool transparent = false;
    bool doubleSided = false;
    uint32_t id = 0;       // dense, for batching
};

class Materials {
public:
    // The material of the file at `path` ("Materials/UnitBlue"), loaded once; nullptr (with a
    // logged error naming the file and the fault) when it is missing or broken.
    static const Material* Load(std::string_view path);
    // A shared material equal to `desc` (inline materials with the same values share one).
    static const Material* Intern(const Material& desc);
    // Reads the data form; on failure nullptr and `error` names the bad key.
    static const Material* FromJson(const nlohmann::json& j, std::string* error);
    static const Material* Default();  // lit white
};

}  // namespace engine
