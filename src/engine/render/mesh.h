// engine/render — meshes: procedural low-poly shapes built once and shared by name.
//
// Built-in names (unit sized, centred on the origin unless said otherwise):
//   "box" 1x1x1 · "rounded_box" 1x1x1 with bevelled edges · "sphere" diameter 1 ·
//   "capsule" diameter 1, height 2 along y · "cylinder" diameter 1, height 1 · "cone" base
//   diameter 1 at y = -0.5, tip at y = 0.5 · "plane" 1x1 in x/z facing +y · "quad" 1x1 in x/y
//   facing -z · "ring" flat ring in x/z, outer diameter 1, inner 0.7 · "coin" a thick disc
//   (cylinder diameter 1, height 0.15) · compounds: "tree" (trunk and two cones, base at y = 0,
//   height 1), "arrow" (a flat chevron pointing +z), "crown" (a band with five points).
// Meshes live for the whole process; pointers from Get() never dangle. The GPU copy is made by
// the renderer on first draw (and again when a mesh of the same name is registered).

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 color{1.0f};  // multiplies the material colour (compound shapes use it per part)
};

class Mesh {
public:
    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles; clockwise seen from the front (left-handed)
    float boundsRadius = 0.0f;      // around the origin, for culling
    uint32_t revision = 0;          // rises when the mesh is replaced (upload again)
    uint32_t id = 0;                // dense, stable per name: batching and GPU copies use it

    // Appends `other` transformed by `m` (normals by its inverse transpose), tinted by `tint`.
    void Append(const Mesh& other, const glm::mat4& m, const glm::vec4& tint = glm::vec4(1.0f));
    void ComputeBounds();
};

class Meshes {
public:
    // The mesh of that name, or nullptr (built-ins are made on first request).
    static const Mesh* Get(std::string_view name);
    // Adds or replaces a named mesh made by code; returns the stored mesh.
    static const Mesh* Register(Mesh mesh);
    static std::vector<std::string> BuiltInNames();
};

}  // namespace engine
