// engine/audio — a sound clip loaded by name from assets/sounds/ (or any asset path).
//
// AudioClip::Load("sounds/tap") finds sounds/tap.wav (or .ogg) under the asset roots (the
// project's assets/, then the build's generated assets, where our sound tool writes the game's
// effects). Clips are cached for the life of the process and never move: the pointer stays
// valid until Audio::Close. In templates a clip field is its path: "clip": "sounds/tap".
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

class AudioClip {
public:
    // Null (and an error naming the path) when it cannot be found or read.
    static const AudioClip* Load(std::string_view path);
    static void ClearCache();

    const std::string& Name() const { return name_; }  // "tap"
    const std::string& Path() const { return path_; }  // the asset path it was loaded by
    float Length() const { return length_; }            // seconds
    // The mixer's sample data, loaded when a device is open (opaque; null in silent mode).
    void* Chunk() const;

private:
    friend class AudioClipCache;
    std::string name_, path_, file_;
    float length_ = 0.0f;
    mutable void* chunk_ = nullptr;
    mutable bool chunkFailed_ = false;
};

// A clip by asset path, loaded on first use (template fields).
class AudioClipRef {
public:
    AudioClipRef() = default;
    AudioClipRef(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }
    const AudioClip* Get() const { return path_.empty() ? nullptr : AudioClip::Load(path_); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    std::string path_;
};

inline void from_json(const nlohmann::json& j, AudioClipRef& r) {
    r = j.is_null() ? AudioClipRef() : AudioClipRef(j.get<std::string>());
}

}  // namespace engine
