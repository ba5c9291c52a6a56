/*
 * Reads PNG and JPEG files into RGBA pixels and writes such pixels as PNG, handing failures back
 * as text.
 */
#include "engine/render/image.h"

// stb's functions are made static to this file so another module using stb cannot clash.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace engine {

bool LoadImageFile(const std::string& path, Image& out, std::string& error) {
    int w = 0, h = 0, n = 0;
    // The final 4 asks stb for four channels whatever the file has; n receives the file's own
    // count.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot be read");
        return false;
    }
    out.width = w;
    out.height = h;
    // Widened before multiplying, so a large picture does not overflow int.
    out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

bool SavePng(const std::string& path, const Image& image, std::string& error) {
    // Refuses a buffer shorter than its stated size, which stb would read past.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
        error = "no picture to save";
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        error = path + ": the picture could not be written";
        return false;
    }
    return true;
}

}  // namespace engine
