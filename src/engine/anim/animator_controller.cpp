/*
 * Turns a JSON description of a state machine into a controller that refers to states and
 * parameters by index. Parse works in dependency order, parameters and states before the default
 * and transitions that name them, then builds the lookup lists and the set of animated parts. Load
 * wraps it in a cache that owns the results and hands out plain pointers. Indices are stored in
 * transitions and in the animators, so reordering states or parameters afterwards would make them
 * point at the wrong entries.
 */
#include "engine/anim/animator_controller.h"

#include <algorithm>
#include <map>

#include "engine/anim/animation_clip.h"
#include "engine/assets/assets.h"
#include "engine/assets/json_mapper.h"

namespace engine {

int AnimatorController::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == n) return static_cast<int>(i);
    }
    return -1;
}

// The index returned is also the parameter's slot in each animator's own value array. Names are
// compared exactly, and -1 means not found.
int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == n) return static_cast<int>(i);
    }
    return -1;
}

// Stops at the first fault and returns null, so a half-built controller never gets out. The name
// is left empty here; Load fills it in.
std::unique_ptr<AnimatorController> AnimatorController::Parse(const nlohmann::json& j, std::string& error) {
    if (!j.is_object()) {
        error = "/: expected an object";
        return nullptr;
    }
    // Unknown keys are refused, so a misspelt "transitions" gives an error instead of a controller
    // that never leaves its state.
    for (auto& [key, v] : j.items()) {
        if (key != "parameters" && key != "default" && key != "states" && key != "transitions") {
            error = "/" + key + ": unknown key";
            return nullptr;
        }
    }
    auto c = std::make_unique<AnimatorController>();
    if (j.contains("parameters")) {
        if (!j["parameters"].is_object()) {
            error = "/parameters: expected an object of name: \"trigger\" or \"bool\"";
            return nullptr;
        }
        // nlohmann::json keeps object keys sorted, so indices follow the alphabet and not the
        // file: "Run" written before "Idle" still gets the higher index. The same holds for
        // states.
        for (auto& [n, t] : j["parameters"].items()) {
            if (!t.is_string() || (t != "trigger" && t != "bool")) {
                error = "/parameters/" + n + ": expected \"trigger\" or \"bool\"";
                return nullptr;
            }
            c->parameters.push_back({n, t == "trigger" ? ParamType::Trigger : ParamType::Bool});
        }
    }
    // At least one state is required because defaultState is 0 unless the file says otherwise, and
    // animators index the states with it unchecked. Without "default", the first state in sorted
    // order is used.
    if (!j.contains("states") || !j["states"].is_object() || j["states"].empty()) {
        error = "/states: expected at least one state";
        return nullptr;
    }
    for (auto& [n, s] : j["states"].items()) {
        const std::string where = "/states/" + n;
        if (!s.is_object()) {
            error = where + ": expected an object";
            return nullptr;
        }
        State st;
        st.name = n;
        for (auto& [key, v] : s.items()) {
            if (key == "clip" && v.is_string()) {
                st.clip = AnimationClip::Load(v.get<std::string>());
                if (!st.clip) {
                    error = where + "/clip: clip \"" + v.get<std::string>() + "\" could not be loaded";
                    return nullptr;
                }
            } else if (key == "speed" && FloatFits(v)) {
                // A negative speed becomes 0, which holds the state's clock still instead of
                // running it backwards.
                st.speed = std::max(0.0f, v.get<float>());
            } else if (key == "speed" && v.is_number()) {
                error = where + "/speed: beyond the range of a float (about 3.4e38)";
                return nullptr;
            } else {
                // Also reached by a known key with a value of the wrong type, such as a number for
                // "clip".
                error = where + "/" + key + ": expected \"clip\" (a path) or \"speed\" (a number)";
                return nullptr;
            }
        }
        c->states.push_back(std::move(st));
    }
    if (j.contains("default")) {
        const int d = j["default"].is_string() ? c->FindState(j["default"].get<std::string>()) : -1;
        if (d < 0) {
            error = "/default: expected the name of a state";
            return nullptr;
        }
        c->defaultState = d;
    }
    if (j.contains("transitions")) {
        const auto& ts = j["transitions"];
        if (!ts.is_array()) {
            error = "/transitions: expected an array";
            return nullptr;
        }
        for (size_t i = 0; i < ts.size(); ++i) {
            const auto& t = ts[i];
            const std::string where = "/transitions/" + std::to_string(i);
            if (!t.is_object()) {
                error = where + ": expected an object";
                return nullptr;
            }
            Transition tr{};
            tr.duration = 0.1f;
            // Checked first because value() below throws when the key exists but is not a string.
            if (t.contains("from") && !t["from"].is_string()) {
                error = where + "/from: expected the name of a state, or \"Any\"";
                return nullptr;
            }
            const std::string from = t.value("from", std::string("Any"));
            tr.from = from == "Any" ? -1 : c->FindState(from);
            tr.to = t.contains("to") && t["to"].is_string() ? c->FindState(t["to"].get<std::string>()) : -1;
            // -1 in tr.from stands both for any state and for a name that was not found, so the
            // text has to be compared to tell them apart. It also means a state called "Any"
            // cannot be named as a source.
            if ((from != "Any" && tr.from < 0) || tr.to < 0) {
                error = where + ": \"from\" and \"to\" must name states (\"from\" may be \"Any\")";
                return nullptr;
            }
            for (auto& [key, v] : t.items()) {
                if (key == "from" || key == "to") continue;
                if (key == "when" && v.is_array()) {
                    for (const auto& cond : v) {
                        std::string s = cond.is_string() ? cond.get<std::string>() : "";
                        const bool negate = !s.empty() && s[0] == '!';
                        if (negate) s.erase(0, 1);
                        const int p = c->FindParameter(s);
                        // "!Moving" is looked up as "Moving" with negate set. On a trigger the "!"
                        // is refused, so a negated condition always refers to a bool.
                        if (p < 0 || (negate && c->parameters[p].type != ParamType::Bool)) {
                            error = where + "/when: \"" + (negate ? "!" : "") + s +
                                    "\" is not a parameter (\"!\" only goes before bools)";
                            return nullptr;
                        }
                        tr.conditions.push_back({p, negate});
                    }
                } else if (key == "exitTime" && FloatFits(v)) {
                    tr.hasExitTime = true;
                    tr.exitTime = std::max(0.0f, v.get<float>());
                } else if (key == "duration" && FloatFits(v)) {
                    // A duration of 0 switches without a cross-fade, since Animator::Enter fades
                    // only for values above 0.
                    tr.duration = std::max(0.0f, v.get<float>());
                } else if (key == "self" && v.is_boolean()) {
                    tr.canTransitionToSelf = v.get<bool>();
                } else {
                    error = where + "/" + key + ": unknown or mistyped key";
                    return nullptr;
                }
            }
            // With neither, nothing would hold the transition back and it would fire at the first
            // check. An empty "when" array counts as no conditions.
            if (tr.conditions.empty() && !tr.hasExitTime) {
                error = where + ": a transition needs \"when\" conditions or an \"exitTime\"";
                return nullptr;
            }
            c->transitions.push_back(std::move(tr));
        }
    }
    // Needs the finished states and transitions: the lists hold their indices and are sized by the
    // number of states.
    c->IndexTransitions();
    for (const State& s : c->states) {
        if (!s.clip) continue;
        for (const auto& tr : s.clip->tracks) {
            // Keeps each path once, in the order first met: if one state animates Body and Arm and
            // the next Arm and Leg, the list is Body, Arm, Leg. Animators make one part entry per
            // path.
            if (std::find(c->partPaths.begin(), c->partPaths.end(), tr.path) == c->partPaths.end())
                c->partPaths.push_back(tr.path);
        }
    }
    return c;
}

// Rebuilds everything from scratch, so it can be called again after a change. A transition whose
// source is neither -1 nor a valid state index lands in no list and cannot fire.
void AnimatorController::IndexTransitions() {
    fromAnyState.clear();
    fromState.assign(states.size(), {});
    for (size_t i = 0; i < transitions.size(); ++i) {
        const int from = transitions[i].from;
        if (from == -1) {
            fromAnyState.push_back(static_cast<int>(i));
        } else if (from >= 0 && from < static_cast<int>(states.size())) {
            fromState[from].push_back(static_cast<int>(i));
        }
    }
    bool anyTimed = false;
    for (const int i : fromAnyState) anyTimed = anyTimed || transitions[i].hasExitTime;
    // A timed transition from any state can apply everywhere, so it marks every state. Otherwise
    // only the sources are marked: with three states and one timed transition from state 1, the
    // result is 0, 1, 0.
    timedFrom.assign(states.size(), anyTimed ? 1 : 0);
    for (size_t s = 0; s < states.size(); ++s) {
        for (const int i : fromState[s]) {
            if (transitions[i].hasExitTime) timedFrom[s] = 1;
        }
    }
    // Animators compare this with the revision they last checked, so one that had stopped checking
    // looks at the new lists on its next step.
    ++indexRevision;
}

// The cache owns the controllers and nothing here removes an entry, so the returned pointers stay
// valid while the process runs. Entries are keyed by the path as written, so two spellings of one
// file give two controllers.
const AnimatorController* AnimatorController::Load(std::string_view path) {
    static std::map<std::string, std::unique_ptr<AnimatorController>, std::less<>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second.get();
    std::unique_ptr<AnimatorController> c;
    if (auto j = Assets::LoadJson(path)) {
        std::string error;
        c = Parse(*j, error);
        if (c) {
            c->name = std::string(path);
        } else {
            Assets::ReportError(std::string(path) + ": " + error);
        }
    }
    // Taken before the move, which leaves c null.
    const AnimatorController* raw = c.get();
    // A failed load is stored as null too, so later calls return null without reading the file or
    // reporting the error again.
    cache.emplace(std::string(path), std::move(c));
    return raw;
}

}  // namespace engine
