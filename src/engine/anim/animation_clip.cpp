/*
 * Reads animation clips from JSON, caches them by path and interpolates their keys. Load fetches
 * the JSON and hands it to Parse, which rejects the whole clip at the first fault, so a clip that
 * comes back has ordered keys and events within its length. The animator holds pointers to these
 * clips and their tracks and calls SampleKeys on them while posing. The sampling code depends on
 * the key order that ReadKeys enforces.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <map>

#include "engine/assets/assets.h"
#include "engine/assets/json_mapper.h"
#include "engine/core/mathf.h"

namespace engine {
namespace {

// May leave `out` partly written on failure, so callers use it only after true.
bool ReadVec3(const nlohmann::json& j, glm::vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (!FloatFits(j[i])) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// Appends the keys of one channel to `out`, passing each vector through `convert`: rotations
// become quaternions here, while positions and scales stay as they are. On failure `out` keeps the
// keys read so far, and the caller drops the clip.
template <class V, class Convert>
bool ReadKeys(const nlohmann::json& j, const std::string& where, float length, std::vector<std::pair<float, V>>& out,
              Convert convert, std::string& error) {
    if (!j.is_array()) {
        error = where + ": expected an array of [time, [x, y, z]] keys";
        return false;
    }
    float last = -1.0f;
    for (size_t i = 0; i < j.size(); ++i) {
        const auto& k = j[i];
        glm::vec3 v;
        if (!k.is_array() || k.size() != 2 || !FloatFits(k[0]) || !ReadVec3(k[1], v)) {
            error = where + "/" + std::to_string(i) + ": expected [time, [x, y, z]]";
            return false;
        }
        const float t = k[0].get<float>();
        // Equal times are allowed and make a jump: with two keys at 0.2, sampling just before 0.2
        // approaches the first and sampling at 0.2 gives the second. The 1e-4 leeway accepts a
        // last key that rounding put slightly past the length.
        if (t < last || t < 0.0f || t > length + 1e-4f) {
            error = where + "/" + std::to_string(i) + ": key times must rise within 0..length";
            return false;
        }
        last = t;
        out.push_back({t, convert(v)});
    }
    return true;
}

// Needs at least one key, since front() and back() are read without a check; both SampleKeys
// overloads handle the empty list first.
template <class V, class Mix>
V Sample(const std::vector<std::pair<float, V>>& keys, float t, Mix mix) {
    // Written so that a NaN t fails the first test and takes the first key: every comparison
    // with NaN is false, and the search below must only ever see a t strictly inside the keys.
    if (keys.size() == 1 || !(t > keys.front().first)) return keys.front().second;
    if (t >= keys.back().first) return keys.back().second;
    // Finds the first key later than t. The two returns above ensure that it exists and has a key
    // before it, so both dereferences below are valid.
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float x, const std::pair<float, V>& k) { return x < k.first; });
    const auto& b = *it;
    const auto& a = *(it - 1);
    const float span = b.first - a.first;
    // The mix weight is the share of the gap already covered: between keys at 0 and 0.25, t = 0.1
    // gives 0.4, so values 0 and 10 mix to 4.
    return mix(a.second, b.second, span > 0.0f ? (t - a.first) / span : 1.0f);
}

}  // namespace

glm::vec3 SampleKeys(const std::vector<std::pair<float, glm::vec3>>& keys, float t) {
    if (keys.empty()) return glm::vec3(0.0f);
    return Sample(keys, t, [](const glm::vec3& a, const glm::vec3& b, float u) { return a + (b - a) * u; });
}

glm::quat SampleKeys(const std::vector<std::pair<float, glm::quat>>& keys, float t) {
    // The constructor takes w first, so this is the identity rotation.
    if (keys.empty()) return glm::quat(1, 0, 0, 0);
    return Sample(keys, t, [](const glm::quat& a, const glm::quat& b, float u) { return glm::slerp(a, b, u); });
}

std::unique_ptr<AnimationClip> AnimationClip::Parse(const nlohmann::json& j, std::string& error) {
    if (!j.is_object()) {
        error = "/: expected an object";
        return nullptr;
    }
    auto clip = std::make_unique<AnimationClip>();
    // The first pass settles length before tracks and events are read, because their times are
    // checked against it. It also turns a misspelt key into an error instead of ignoring it.
    for (auto& [key, v] : j.items()) {
        if (key == "length") {
            if (!FloatFits(v) || v.get<float>() <= 0.0f) {
                error = "/length: expected a positive number of seconds";
                return nullptr;
            }
            clip->length = v.get<float>();
        } else if (key == "loop") {
            if (!v.is_boolean()) {
                error = "/loop: expected true or false";
                return nullptr;
            }
            clip->loop = v.get<bool>();
        } else if (key != "tracks" && key != "events") {
            error = "/" + key + ": unknown key";
            return nullptr;
        }
    }
    if (j.contains("tracks")) {
        const auto& tracks = j["tracks"];
        if (!tracks.is_object()) {
            error = "/tracks: expected an object of part paths";
            return nullptr;
        }
        for (auto& [path, t] : tracks.items()) {
            const std::string where = "/tracks/" + path;
            if (!t.is_object()) {
                error = where + ": expected an object";
                return nullptr;
            }
            Track track;
            track.path = path;
            for (auto& [channel, keys] : t.items()) {
                const std::string w = where + "/" + channel;
                const auto same = [](const glm::vec3& x) { return x; };
                const auto euler = [](const glm::vec3& x) { return QuatFromEuler(x); };
                // Each branch either sets this or returns, so it has a value when tested below.
                bool ok;
                if (channel == "position") {
                    ok = ReadKeys(keys, w, clip->length, track.position, same, error);
                } else if (channel == "scale") {
                    ok = ReadKeys(keys, w, clip->length, track.scale, same, error);
                } else if (channel == "rotation") {
                    ok = ReadKeys(keys, w, clip->length, track.rotation, euler, error);
                    // Keep neighbouring keys in the same hemisphere so slerp takes the short way.
                    for (size_t i = 1; i < track.rotation.size(); ++i) {
                        if (glm::dot(track.rotation[i - 1].second, track.rotation[i].second) < 0.0f) {
                            // A quaternion and its negative are the same rotation, so the flip
                            // changes the path between keys and not the pose at a key. Going
                            // forward through the list, each key is compared with a neighbour that
                            // has already been settled.
                            track.rotation[i].second = -track.rotation[i].second;
                        }
                    }
                } else {
                    error = w + ": unknown channel (position, rotation or scale)";
                    return nullptr;
                }
                // Tested after the hemisphere loop, which is harmless on a partly read list;
                // `error` was filled in by ReadKeys.
                if (!ok) return nullptr;
            }
            clip->tracks.push_back(std::move(track));
        }
    }
    if (j.contains("events")) {
        const auto& evs = j["events"];
        if (!evs.is_array()) {
            error = "/events: expected an array";
            return nullptr;
        }
        for (size_t i = 0; i < evs.size(); ++i) {
            const auto& e = evs[i];
            const std::string where = "/events/" + std::to_string(i);
            // The order of these tests matters: e is a const view, and looking up an absent key on
            // it is not allowed, so contains comes before each lookup.
            if (!e.is_object() || !e.contains("time") || !FloatFits(e["time"]) || !e.contains("function") ||
                !e["function"].is_string() || e["function"].get<std::string>().empty()) {
                error = where + ": expected { \"time\": seconds, \"function\": name }";
                return nullptr;
            }
            AnimationEvent ev;
            ev.time = e["time"].get<float>();
            if (ev.time < 0.0f || ev.time > clip->length + 1e-4f) {
                error = where + "/time: must be within 0..length";
                return nullptr;
            }
            // Pulls a time inside the leeway back to the end. In a clip of length 0.5, an event at
            // 0.50005 would otherwise lie beyond the clamped clock of a non-looping clip and not
            // fire.
            ev.time = std::min(ev.time, clip->length);
            ev.function = e["function"].get<std::string>();
            // A parameter of the wrong type is skipped and keeps its default, while a number of
            // the right kind that is out of range rejects the clip.
            if (e.contains("string") && e["string"].is_string()) ev.stringParameter = e["string"].get<std::string>();
            if (e.contains("float") && e["float"].is_number()) {
                if (!FloatFits(e["float"])) {
                    error = where + "/float: beyond the range of a float (about 3.4e38)";
                    return nullptr;
                }
                ev.floatParameter = e["float"].get<float>();
            }
            if (e.contains("int") && e["int"].is_number_integer()) {
                if (!WholeNumberFits<int>(e["int"])) {
                    error = where + "/int: expected a whole number " + WholeNumberRange<int>();
                    return nullptr;
                }
                ev.intParameter = e["int"].get<int>();
            }
            clip->events.push_back(std::move(ev));
        }
        // Events are sent in list order, so they must be in time order. The stable sort keeps
        // events that share a time in the order of the file.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    return clip;
}

const AnimationClip* AnimationClip::Load(std::string_view path) {
    // Clips are owned here until the program ends, and map growth does not move them, so the raw
    // pointers handed out stay valid. The transparent comparator allows a lookup by string_view
    // without building a string.
    static std::map<std::string, std::unique_ptr<AnimationClip>, std::less<>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second.get();
    std::unique_ptr<AnimationClip> clip;
    if (auto j = Assets::LoadJson(path)) {
        std::string error;
        clip = Parse(*j, error);
        if (clip) {
            clip->name = std::string(path);
        } else {
            Assets::ReportError(std::string(path) + ": " + error);
        }
    }
    // Taken before the move below, which leaves `clip` empty.
    const AnimationClip* raw = clip.get();
    cache.emplace(std::string(path), std::move(clip));  // failures are remembered: reported once
    return raw;
}

}  // namespace engine
