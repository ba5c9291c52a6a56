// engine/render — draws a RenderFrame and the overlay with OpenGL 3.3 core or OpenGL ES 3.0
// (shaders are written once in the subset both accept).
//
// Needs a current context (Window::Open) for its whole life; GPU copies of meshes, textures and
// the glyph atlas are made on first use and kept. Order of one frame: sky, opaque batches
// (instanced), blob shadows, transparent batches back to front, world labels, then the overlay
// list over everything (depth off, scissor clips).
#pragma once

#include <memory>
#include <string>

#include "engine/render/image.h"

namespace engine {

struct RenderFrame;
struct DrawList2D;

class Renderer {
public:
    // Compiles the shaders; check Ok() (and Error()) afterwards.
    explicit Renderer(bool gles);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool Ok() const;
    const std::string& Error() const;

    // Draws into the current framebuffer of width x height pixels.
    void Render(const RenderFrame& frame, const DrawList2D& overlay, int width, int height);
    // The pixels of the last drawn frame (read back before the swap), rows top to bottom.
    bool ReadPixels(Image& out) const;
    int LastDrawCalls() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
