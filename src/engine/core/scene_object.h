// engine/core — an object of a scene: a name, a tag, a layer, an active flag, one Transform and
// components.
//
// Ownership: the engine owns every scene object; Create() hands out a pointer that stays valid
// until the end of the frame in which the object is destroyed. Keep Ref<SceneObject> across
// frames. An object is active in the hierarchy when it and all its ancestors are active; only
// then do its behaviours get calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;
class Behaviour;

class SceneObject final : public Object {
public:
    // Creates an active object in the active scene (or under `parent`, in the parent's scene).
    static SceneObject* Create(std::string name = "Object", Transform* parent = nullptr);

    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31, clamped

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Refused with an error while the calls of this object's own activation or deactivation
    // run (its or its children's OnEnable, OnCreate, OnDisable): one that flipped it back would
    // make the calls chase each other until the stack ran out.
    void SetActive(bool active);

    Transform* GetTransform() const { return transform_; }
    Scene* GetScene() const { return scene_; }
    // True from Destroy() of this object or of an ancestor until it is deleted (see Destroy).
    bool IsDestroying() const { return destroying_; }

    // Adds a component. On an object that is active in the hierarchy a behaviour is created and
    // enabled at once; on an object being destroyed it gets no calls and goes with the object.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    // Adds an already made component (the component registry uses this).
    Component* AttachComponent(std::unique_ptr<Component> c);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (c->destroying_) continue;
            if (T* t = As<T>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_) {
            if (c->destroying_) continue;
            if (T* t = As<T>(c.get())) out.push_back(t);
        }
    }
    // Depth first, in child order, this object first. Inactive objects are skipped unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* ch : transform_->Children()) {
            if (T* t = ch->Owner()->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents<T>(out);
        for (Transform* ch : transform_->Children()) {
            ch->Owner()->GetComponentsInChildren<T>(out, includeInactive);
        }
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->Parent()) {
            if (T* c = t->Owner()->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // Changes whenever a component is added to or removed from this object. Values are never
    // reused, not even by another object at the same address: a cache of what an object holds
    // stays valid while the number it was built from is the same.
    uint64_t ComponentsVersion() const { return componentsVersion_; }
    // The latest of all objects' ComponentsVersion: unchanged means no object anywhere gained or
    // lost a component (nor was made or deleted).
    static uint64_t AnyComponentsVersion() { return anyComponentsVersion_; }

    // The first active object with this name in the loaded scenes (active scene first, then the
    // persistent one), searching depth first; nullptr when none.
    static SceneObject* Find(std::string_view name);
    static SceneObject* FindIncludingInactive(std::string_view name);
    static SceneObject* FindWithTag(std::string_view tag);
    static std::vector<SceneObject*> FindAllWithTag(std::string_view tag);

    // Internal: called by Transform around a change of parent.
    void BeforeParentChange();
    void AfterParentChange();
    int SiblingIndexAmongRoots() const;
    void SetSiblingIndexAmongRoots(int index);

private:
    // The component as a T, or nullptr. Only a behaviour can be a behaviour type, so the
    // transforms and renderers that make up most of a tree are passed over without a dynamic
    // cast (a failed one compares type names all the way up the component's class chain).
    template <class T>
    static T* As(Component* c) {
        if constexpr (std::is_base_of_v<Behaviour, T>) {
            Behaviour* b = c->AsBehaviour();
            if constexpr (std::is_same_v<T, Behaviour>) {
                return b;
            } else {
                return b ? dynamic_cast<T*>(b) : nullptr;
            }
        } else {
            return dynamic_cast<T*>(c);
        }
    }

    friend class Engine;
    friend class Scene;
    friend class Transform;
    friend void DontDestroyOnLoad(SceneObject*);
    explicit SceneObject(std::string name);
    void ComponentsChanged();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;         // marked: deleted at the end of the frame
    bool destroyRequested_ = false;   // Destroy() was called on this object itself
    // Its tree's OnDisable/OnDestroy calls are running and it is deleted when they end: its place
    // in the hierarchy is fixed.
    bool deleting_ = false;
    // Made while a tree was being deleted (under it, or during shutdown): it gets no calls and is
    // deleted with that tree, so it may be moved among such objects but never out to live ones.
    bool stillborn_ = false;
    bool activating_ = false;  // its (and its subtree's) enable or disable calls are running
    // False while a template or scene is being built: components get no calls until the tree is
    // complete and its references are resolved.
    bool live_ = false;
    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    uint64_t componentsVersion_ = 0;
    inline static uint64_t anyComponentsVersion_ = 0;
    size_t storeIndex_ = 0;
};

// Destroys the object (with its children) or the component at the end of the frame. Safe to call
// twice and on null.
//
// Until then the destruction follows the hierarchy as it will stand at the end of the frame: an
// object moved or created under an object being destroyed goes with it, and one moved out from
// under it is saved (IsDestroying() turns false again and it carries on) unless Destroy() was
// called on it too. A component added to an object being destroyed gets no calls (no OnCreate)
// and goes with the object, or is created and enabled when the object is saved.
// At the end of the frame every behaviour of a tree gets OnDisable, then every one OnDestroy, then
// the tree is deleted. While those calls run the tree is fixed: moving an object into or out of it
// is refused with an error, and an object a call creates under it, or a component a call adds to
// it, is deleted with it and gets no calls.
void Destroy(SceneObject* object);
void Destroy(Component* component);
// Destroys after `delay` seconds of game time (at the end of this frame unless > 0).
void Destroy(SceneObject* object, float delay);
// Moves a root object (or the root of `object`) to the persistent scene that survives loads.
void DontDestroyOnLoad(SceneObject* object);

// "GameScene/Map1/Gate0": the object's name after its ancestors', for messages that must say
// which object of a scene or template is meant.
std::string ObjectPath(const SceneObject& object);

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return owner_->GetComponentInParent<T>();
}
inline Transform* Component::GetTransform() const { return owner_->GetTransform(); }

}  // namespace engine
