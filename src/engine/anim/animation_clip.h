// engine/anim — a clip: keyframed local transforms of named parts, and events at clip times.
//
// File form ("Anim/Unit/Run.json"):
//   { "length": 0.5, "loop": true,
//     "tracks": { "Model/ArmL": { "rotation": [[0, [40, 0, 0]], [0.25, [-40, 0, 0]], [0.5, [40, 0, 0]]],
//                                 "position": [[t, [x, y, z]], ...], "scale": [[t, [x, y, z]], ...] } },
//     "events": [ { "time": 0.2, "function": "AttackStart" } ] }
// Part paths are relative to the animator's object ("" is the object itself). Rotations are Euler
// angles in degrees (z, then x, then y), interpolated as quaternions; positions and scales
// linearly. Keys must be in time order within 0..length.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace engine {

struct AnimationEvent {
    float time = 0.0f;         // clip seconds
    std::string function;      // the receiver's registered name
    std::string stringParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
};

class AnimationClip {
public:
    struct Track {
        std::string path;
        std::vector<std::pair<float, glm::vec3>> position;
        std::vector<std::pair<float, glm::quat>> rotation;
        std::vector<std::pair<float, glm::vec3>> scale;
    };

    std::string name;
    float length = 1.0f;
    bool loop = true;
    std::vector<Track> tracks;
    std::vector<AnimationEvent> events;  // in time order

    // Loaded once per path; nullptr (error logged with the file and the fault) when missing or
    // broken.
    static const AnimationClip* Load(std::string_view path);
    // Parses the file form; on failure nullptr and `error` names the JSON path of the fault.
    static std::unique_ptr<AnimationClip> Parse(const nlohmann::json& j, std::string& error);
};

// Samples a key list at time t (clamped to its ends; a NaN t gives the first key).
glm::vec3 SampleKeys(const std::vector<std::pair<float, glm::vec3>>& keys, float t);
glm::quat SampleKeys(const std::vector<std::pair<float, glm::quat>>& keys, float t);

}  // namespace engine
