// engine/anim — an animator's state machine, shared by every animator that names it.
//
// File form ("Anim/Unit.json"):
//   { "parameters": { "Run": "trigger", "Idle": "trigger", "Moving": "bool" },
//     "default": "Idle",
//     "states": { "Idle": { "clip": "Anim/Unit/Idle" },
//                 "Run":  { "clip": "Anim/Unit/Run", "speed": 1.2 } },
//     "transitions": [
//       { "from": "Any", "to": "Run", "when": ["Run"], "duration": 0.1 },
//       { "from": "Atk1", "to": "Idle", "exitTime": 1.0, "duration": 0.15 },
//       { "from": "Any", "to": "Dance1", "when": ["Dance1"], "self": true } ] }
// A transition fires when all its conditions hold — "Name": the trigger is set or the bool is
// true; "!Name": the bool is false — and, with "exitTime", once the state has played that many
// lengths of its clip (1.0: the end of the first play). Transitions from "Any" are checked first
// and never re-enter the current state unless "self" is true. "duration" is the cross-fade in
// seconds. A trigger stays set until a transition uses it (or ResetTrigger).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class AnimationClip;

class AnimatorController {
public:
    enum class ParamType { Trigger, Bool };
    struct Parameter {
        std::string name;
        ParamType type;
    };
    struct State {
        std::string name;
        const AnimationClip* clip = nullptr;  // null: holds the parts' rest pose
        float speed = 1.0f;
    };
    struct Condition {
        int parameter;
        bool negate;
    };
    struct Transition {
        int from;  // -1: any state
        int to;
        std::vector<Condition> conditions;
        bool hasExitTime = false;
        float exitTime = 1.0f;
        float duration = 0.1f;
        bool canTransitionToSelf = false;
    };

    std::string name;
    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::vector<Transition> transitions;
    int defaultState = 0;
    std::vector<std::string> partPaths;  // every part any clip animates
    // Indices into `transitions`, in their order: those from any state, and those from each
    // state. Every animator checks its transitions each frame (hundreds of units): it reads only
    // the lists that can apply. Parse builds them (IndexTransitions, again after any change).
    std::vector<int> fromAnyState;
    std::vector<std::vector<int>> fromState;
    // Per state: whether a transition that can apply from it waits for an exit time. Without
    // one, an animator whose parameters and state did not change cannot transition, and skips
    // the check. `indexRevision` rises with every IndexTransitions.
    std::vector<uint8_t> timedFrom;
    uint64_t indexRevision = 0;
    void IndexTransitions();

    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;

    // Loaded once per path; nullptr (error logged with the file and the fault) when broken.
    static const AnimatorController* Load(std::string_view path);
    // Parses the file form (clips are loaded by path); on failure `error` names the JSON path.
    static std::unique_ptr<AnimatorController> Parse(const nlohmann::json& j, std::string& error);
};

}  // namespace engine
