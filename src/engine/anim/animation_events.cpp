/*
 * Keeps handlers by function name and delivers clip events to the behaviours of one object. Add
 * fills the registry that Send reads, and an event that reaches nobody is remembered so that its
 * warning appears once.
 */
#include "engine/anim/animation_events.h"

#include <set>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {
namespace {

struct Registry {
    std::unordered_map<std::string, std::vector<AnimationEvents::Handler>> handlers;
    std::set<std::pair<std::string, std::string>> reported;
};

// Built on first use, so Add works even from another file's static initialiser.
Registry& Reg() {
    static Registry r;
    return r;
}

}  // namespace

void AnimationEvents::Add(const std::string& function, Handler handler) {
    Reg().handlers[function].push_back(std::move(handler));
}

void AnimationEvents::ClearForTests() {
    Reg().handlers.clear();
    Reg().reported.clear();
}

int AnimationEvents::Send(SceneObject& target, const AnimationEvent& event) {
    Registry& r = Reg();
    int called = 0;
    auto it = r.handlers.find(event.function);
    if (it != r.handlers.end()) {
        // Index loops: a handler may add components to the object.
        const auto& comps = target.Components();
        for (size_t i = 0; i < comps.size(); ++i) {
            auto* b = comps[i]->AsBehaviour();
            if (!b || b->IsDestroying()) continue;
            for (size_t h = 0; h < it->second.size(); ++h) {
                if (it->second[h](*b, event)) {
                    ++called;
                    // A behaviour gets an event at most once, even when its type and its base type
                    // both registered the name; the handler registered first wins.
                    break;
                }
            }
        }
    }
    // emplace reports true just for a new pair, so repeats stay silent.
    if (called == 0 && r.reported.emplace(target.Name(), event.function).second) {
        log::Warn("animation event \"{}\" on \"{}\" has no receiver", event.function, target.Name());
    }
    return called;
}

}  // namespace engine
