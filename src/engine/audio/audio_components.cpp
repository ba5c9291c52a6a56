/*
 * Tells the component registry how to fill an AudioSource from template data. Plain fields are
 * bound directly, while the clip goes through a function that checks its path first.
 */
#include "engine/audio/audio_components.h"

#include "engine/assets/assets.h"
#include "engine/assets/component_registry.h"
#include "engine/audio/audio_source.h"

namespace engine {

void RegisterAudioComponents() {
    ComponentRegistry::Register<AudioSource>("AudioSource")
        .Custom("clip",
                [](AudioSource& s, const Json& j, FieldContext& ctx) {
                    // An explicit null clears the clip; the empty reference then gives a null clip
                    // without a lookup.
                    if (j.is_null()) {
                        s.clip = AudioClipRef();
                        return true;
                    }
                    if (!j.is_string()) {
                        ctx.Error("expected the clip's asset path, for example \"sounds/tap\"");
                        return false;
                    }
                    const std::string path = j.get<std::string>();
                    // Only existence is tested, so a file that cannot be decoded passes here and
                    // is reported when the clip is loaded. On failure s.clip keeps its former
                    // value.
                    if (!Assets::Exists(path + ".wav") && !Assets::Exists(path + ".ogg") && !Assets::Exists(path)) {
                        ctx.Error("audio clip \"" + path + "\" not found");
                        return false;
                    }
                    s.clip = AudioClipRef(path);
                    return true;
                })
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute);
}

}  // namespace engine
