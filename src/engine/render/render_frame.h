// engine/render — one frame's drawing, built on the CPU from the scene (no GL here).
//
// BuildRenderFrame walks the live render components once: renderers of the same mesh and
// material become one instanced batch, transparent ones are sorted back to front, blob shadows and
// particles join the instance lists, world labels become text quads. The renderer then draws the
// frame in a fixed order that the UI overlay sits on top of:
//   sky -> opaque batches -> blob shadows -> transparent batches -> world labels -> overlay.
// The frame's vectors keep their storage, so a steady frame does not allocate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Mesh;
struct Material;
struct DrawList2D;

struct InstanceData {
    glm::mat4 model;
    glm::vec4 color;  // material colour times the renderer's tint
};

struct DrawBatch {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    uint32_t first = 0;  // into RenderFrame::instances
    uint32_t count = 0;
};

// A corner of a screen or world quad (overlay rects, glyphs, labels).
struct QuadVertex {
    glm::vec3 position;  // overlay: pixels (+y down), z 0; labels: world
    glm::vec2 uv;        // texture, 0..1
    glm::vec2 local;     // 0..1 across the rect, (0, 0) top-left: fills and rounded corners
    glm::vec4 color;
    glm::vec4 params;    // mode (0 colour, 1 sprite, 2 text), corner radius, rect w, rect h (pixels)
    glm::vec4 fill;      // method, amount, origin, clockwise
    glm::vec4 outline;   // text outline colour
    glm::vec4 extra;     // x: outline width in atlas texels
};

struct RenderFrame {
    int width = 0, height = 0;
    bool hasCamera = false;
    glm::mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 lightDirection{0.0f, -1.0f, 0.0f};  // the way the light travels
    glm::vec3 lightColor{1.0f};
    glm::vec3 ambientSky{0.6f}, ambientGround{0.4f};
    glm::vec3 skyTop{0.36f, 0.62f, 0.95f}, skyHorizon{0.78f, 0.9f, 1.0f}, skyGround{0.7f, 0.82f, 0.9f};
    bool fog = false;
    glm::vec3 fogColor{1.0f};
    float fogStart = 0.0f, fogEnd = 1.0f;

    std::vector<InstanceData> instances;  // opaque batches, then transparent ones
    std::vector<DrawBatch> opaque, transparent;
    std::vector<InstanceData> shadows;    // blob shadows: plane quads, colour alpha = darkness
    std::vector<QuadVertex> labelVertices;  // 4 per glyph

    int renderersDrawn = 0, renderersCulled = 0;

    // The draw calls the renderer will issue for the 3D part of this frame.
    int DrawCalls() const;
};

// Fills `frame` from the live scene for a screen of width x height pixels.
void BuildRenderFrame(RenderFrame& frame, int width, int height);

// The overlay list as quads, in draw order; a new batch starts where the texture or the clip
// rectangle changes.
struct OverlayBatch {
    enum class Texture { White, Font, Sprite };
    Texture texture = Texture::White;
    const std::string* sprite = nullptr;  // points into the draw list (valid until it is refilled)
    glm::vec4 clip{0.0f};                 // x, y, w, h in pixels; w <= 0: none
    uint32_t firstQuad = 0, quadCount = 0;
};
struct OverlayGeometry {
    std::vector<QuadVertex> vertices;  // 4 per quad
    std::vector<OverlayBatch> batches;
};
void BuildOverlay(const DrawList2D& list, OverlayGeometry& out);


}  // namespace engine
