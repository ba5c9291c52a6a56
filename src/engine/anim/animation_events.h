// engine/anim — animation events: a clip names a function at a clip time, and the animator calls
// that function on the behaviours of its own object.
//
// Behaviour types say once, at start-up, which of their methods an event may call, by name:
//   AnimationEvents::Register<RoleAnimationEvent>("AttackStart", &RoleAnimationEvent::AttackStart);
//   AnimationEvents::Register<Boss>("Hit", &Boss::OnHit);  // void OnHit(const AnimationEvent&)
// When an event fires, every behaviour on the animator's object whose type (or a base type)
// registered that name is called, enabled or not, in component order. An event nobody receives
// is reported once per object and name. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/anim/animation_clip.h"
#include "engine/core/behaviour.h"

namespace engine {

class SceneObject;

class AnimationEvents {
public:
    // Calls the handler when the behaviour is of its type; returns whether it was.
    using Handler = std::function<bool(Behaviour&, const AnimationEvent&)>;

    template <class T>
    static void Register(const std::string& function, void (T::*method)()) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        Add(function, [method](Behaviour& b, const AnimationEvent&) {
            auto* t = dynamic_cast<T*>(&b);
            if (t) (t->*method)();
            return t != nullptr;
        });
    }
    template <class T>
    static void Register(const std::string& function, void (T::*method)(const AnimationEvent&)) {
        static_assert(std::is_base_of_v<Behaviour, T>);
        Add(function, [method](Behaviour& b, const AnimationEvent& e) {
            auto* t = dynamic_cast<T*>(&b);
            if (t) (t->*method)(e);
            return t != nullptr;
        });
    }

    // Delivers `event` to the behaviours of `target`; returns how many were called.
    static int Send(SceneObject& target, const AnimationEvent& event);
    static void Add(const std::string& function, Handler handler);
    static void ClearForTests();
};

}  // namespace engine
