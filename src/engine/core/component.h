// engine/core — a component: a piece of data or behaviour attached to one scene object.
//
// Components are owned by their scene object and deleted with it (or by Destroy(component) at the
// end of the frame). Hold them across frames as Ref<T>, not as raw pointers.
#pragma once

#include <string>

#include "engine/core/object.h"

namespace engine {

class SceneObject;
class Transform;
class Behaviour;

class Component : public Object {
public:
    ~Component() override = default;

    SceneObject* Owner() const { return owner_; }
    Transform* GetTransform() const;
    // True from Destroy() (of the component or its object) until it is deleted at frame end, or
    // until its object is saved by a move out from under a parent being destroyed.
    bool IsDestroying() const { return destroying_; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // The registered type name ("Collider", "PlayerGroupControl"); empty for unregistered types.
    const std::string& TypeName() const { return typeName_; }

    // This component as a behaviour, or nullptr: the engine asks it of every component of every
    // object enabled, disabled or destroyed, where a dynamic cast cost more than the rest.
    Behaviour* AsBehaviour() const { return behaviour_; }

protected:
    Component() = default;

private:
    friend class SceneObject;
    friend class Engine;
    friend class ComponentRegistry;
    friend class Behaviour;
    SceneObject* owner_ = nullptr;
    Behaviour* behaviour_ = nullptr;
    bool destroying_ = false;
    bool destroyRequested_ = false;  // Destroy() was called on this component itself
    std::string typeName_;
};

}  // namespace engine
