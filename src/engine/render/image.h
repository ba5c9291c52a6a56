// engine/render — image files: PNG/JPEG reading for sprites and textures, PNG writing for
// screenshots (stb underneath, compiled privately into this module).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom
};

// Reads an image file; false with `error` set when it cannot be read or decoded.
bool LoadImageFile(const std::string& path, Image& out, std::string& error);
// Writes RGBA pixels (rows top to bottom) as PNG; false with `error` set on failure.
bool SavePng(const std::string& path, const Image& image, std::string& error);

}  // namespace engine
