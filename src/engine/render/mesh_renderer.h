// engine/render — draws a mesh with a material at its object's transform.
//
// Renderers of the same mesh and material are drawn together in one instanced call, so a crowd
// of hundreds of units costs a few draw calls. Drawn while `enabled` and the object is active in
// the hierarchy. The mesh and material are shared, process-long objects (see mesh.h,
// material.h); `color` tints this renderer alone without breaking the batch.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/core/component.h"
#include "engine/render/color.h"

namespace engine {

class Mesh;
struct Material;
template <class T>
class ComponentList;

class MeshRenderer final : public Component {
public:
    MeshRenderer();
    ~MeshRenderer() override;

    const Mesh* mesh = nullptr;          // nothing is drawn without one
    const Material* material = nullptr;  // null: the default lit white
    Color color;                         // multiplies the material's colour
    bool enabled = true;

    const Mesh* GetMesh() const { return mesh; }
    void SetMesh(const Mesh* m) { mesh = m; }
    bool SetMesh(std::string_view name);  // false (mesh unchanged) for an unknown name
    const Material* GetMaterial() const { return material; }
    // Swaps the look at run time (skins, team colours).
    void SetMaterial(const Material* m) { material = m; }
    bool IsVisible() const;  // enabled, with a mesh, and active in the hierarchy

private:
    friend class ComponentList<MeshRenderer>;
    size_t listSlot_ = 0;
};

}  // namespace engine
