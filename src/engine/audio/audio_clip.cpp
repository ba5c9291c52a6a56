/*
 * Finds sound files, measures their length and caches one clip per requested path. Load looks in
 * the cache first and lets Make resolve and measure a new path; the mixer's samples come from
 * Chunk, which keeps them on the clip. Samples can be released while the clips stay, and a later
 * Chunk call with an open device loads them again.
 */
#include "engine/audio/audio_clip.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/assets/assets.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_internal.h"
#include "engine/core/log.h"

namespace engine {

// A friend of AudioClip, so it can fill in the private fields that callers only read.
class AudioClipCache {
public:
    static std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>& Clips() {
        static std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips;
        return clips;
    }

    // Resetting chunkFailed_ as well gives a clip that failed to decode another try with the next
    // device. Null entries are remembered failed loads and hold nothing to free.
    static void ReleaseChunks() {
        for (auto& [path, clip] : Clips()) {
            if (!clip) continue;
            if (clip->chunk_) Mix_FreeChunk(static_cast<Mix_Chunk*>(clip->chunk_));
            clip->chunk_ = nullptr;
            clip->chunkFailed_ = false;
        }
    }

    static std::unique_ptr<AudioClip> Make(std::string_view path) {
        std::optional<std::string> file;
        // The path as written wins over the added extensions. A match ending in .json is not a
        // sound, so the search goes on.
        for (const char* ext : {"", ".wav", ".ogg"}) {
            const std::string candidate = std::string(path) + ext;
            if (auto f = Assets::Resolve(candidate); f && std::filesystem::path(*f).extension() != ".json") {
                file = f;
                break;
            }
        }
        if (!file) {
            Assets::ReportError("audio clip \"" + std::string(path) + "\" not found");
            return nullptr;
        }
        auto clip = std::make_unique<AudioClip>();
        clip->path_ = std::string(path);
        clip->file_ = *file;
        clip->name_ = std::filesystem::path(*file).stem().string();
        if (Audio::HasDevice()) {
            auto* chunk = static_cast<Mix_Chunk*>(clip->Chunk());
            // Chunk has already reported the decoding error.
            if (!chunk) return nullptr;
            int freq = 0, channels = 0;
            Uint16 format = 0;
            Mix_QuerySpec(&freq, &format, &channels);
            // The mixer converts samples to the device's format on loading, so the device's spec
            // gives the byte rate, not the file's. At 44100 Hz, 2 channels and 16 bits that is
            // 176400 bytes a second, so 88200 bytes last 0.5 s.
            const double bytesPerSecond = double(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
            clip->length_ = bytesPerSecond > 0 ? static_cast<float>(chunk->alen / bytesPerSecond) : 0.0f;
            return clip;
        }
        // Silent mode: only the length is needed, from the file's header and size.
        SDL_AudioSpec spec;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV(file->c_str(), &spec, &buffer, &length)) {
            Assets::ReportError(*file + ": not a readable WAV sound (" + SDL_GetError() + ")");
            return nullptr;
        }
        // SDL_LoadWAV leaves the data in the file's own format, so here the file's spec is the
        // right one.
        const double bytesPerSecond = double(spec.freq) * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8);
        clip->length_ = bytesPerSecond > 0 ? static_cast<float>(length / bytesPerSecond) : 0.0f;
        SDL_FreeWAV(buffer);
        return clip;
    }
};

const AudioClip* AudioClip::Load(std::string_view path) {
    auto& clips = AudioClipCache::Clips();
    auto it = clips.find(path);
    if (it != clips.end()) return it->second.get();  // a failure is cached as null: logged once
    auto clip = AudioClipCache::Make(path);
    const AudioClip* raw = clip.get();
    clips.emplace(std::string(path), std::move(clip));
    return raw;
}

void AudioClip::ClearCache() {
    // AudioClip has no destructor that frees its samples, so they must go before the clips do.
    // Pointers returned by Load earlier are invalid afterwards.
    audio_internal::ReleaseAllChunks();
    AudioClipCache::Clips().clear();
}

void* AudioClip::Chunk() const {
    if (chunk_ || chunkFailed_ || !Audio::HasDevice()) return chunk_;
    chunk_ = Mix_LoadWAV(file_.c_str());
    if (!chunk_) {
        chunkFailed_ = true;
        Assets::ReportError(file_ + ": the sound cannot be decoded (" + Mix_GetError() + ")");
    }
    return chunk_;
}

namespace audio_internal {

void ReleaseAllChunks() { AudioClipCache::ReleaseChunks(); }

}  // namespace audio_internal
}  // namespace engine
