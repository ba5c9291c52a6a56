/*
 * Implements scene objects: creation, activation, component attachment, searches, and the
 * bookkeeping that ties an object to its scene. A scene lists just its roots, so a change of
 * parent is bracketed by BeforeParentChange, which takes a root out of the list, and
 * AfterParentChange, which updates the scene of the subtree or appends a new root. Searches start
 * from the root lists and descend through the transforms. Activation and destruction are passed on
 * to Engine, which runs the resulting calls.
 */
#include "engine/core/scene_object.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"

namespace engine {

SceneObject::SceneObject(std::string name) : name_(std::move(name)) { ComponentsChanged(); }

// One counter serves all objects, so no two changes share a number: if this object gets 7, the
// next change anywhere gets 8.
void SceneObject::ComponentsChanged() { componentsVersion_ = ++anyComponentsVersion_; }

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    Engine& e = Engine::Get();
    SceneObject* o = e.NewObject(std::move(name), parent ? parent->Owner()->scene_ : nullptr);
    o->live_ = true;
    if (!parent) return o;
    if (parent->Owner()->deleting_) {
        // Made by a call of a tree being deleted: it goes with the tree and gets no calls.
        o->destroying_ = o->deleting_ = o->stillborn_ = true;
    }
    o->transform_->SetParent(parent, false);
    return o;
}

void SceneObject::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

void SceneObject::SetActive(bool active) {
    // Tested before the refusal below, so setting the present value during activation calls is a
    // silent no-op.
    if (activeSelf_ == active) return;
    if (activating_) {
        log::Error("SetActive({}) on \"{}\" refused: it is being activated or deactivated already",
                   active, ObjectPath(*this));
        return;
    }
    activeSelf_ = active;
    Engine::Get().UpdateActive(this);
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner and the list entry must be in place before the engine is told, since a behaviour
    // may be created and enabled there and look up its object or siblings.
    raw->owner_ = this;
    components_.push_back(std::move(c));
    ComponentsChanged();
    Engine::Get().OnComponentAttached(this, raw);
    return raw;
}

// Must run while the old parent and scene_ are still set: they tell whether the object is a root
// and which list holds it.
void SceneObject::BeforeParentChange() {
    if (!transform_->Parent() && scene_) {
        auto& roots = scene_->roots_;
        auto it = std::find(roots.begin(), roots.end(), this);
        if (it != roots.end()) roots.erase(it);
    }
}

namespace {
// The setter comes from a member function because scene_ is private and this free function cannot
// write it.
void SetSceneOfTree(SceneObject* o, Scene* s, void (*setter)(SceneObject*, Scene*)) {
    setter(o, s);
    for (Transform* k : o->GetTransform()->Children()) SetSceneOfTree(k->Owner(), s, setter);
}
}  // namespace

void SceneObject::AfterParentChange() {
    if (Transform* p = transform_->Parent()) {
        Scene* ps = p->Owner()->scene_;
        if (ps != scene_) {
            SetSceneOfTree(this, ps, [](SceneObject* o, Scene* s) { o->scene_ = s; });
        }
    } else if (scene_) {
        // An object that becomes a root goes last; use SetSiblingIndexAmongRoots to place it.
        scene_->roots_.push_back(this);
    }
    // Told last, when the scene pointers and root lists already match the new hierarchy.
    Engine::Get().ParentChanged(this);
}

// Gives 0 without a scene, and the number of roots for an object that is not in the list.
int SceneObject::SiblingIndexAmongRoots() const {
    if (!scene_) return 0;
    const auto& roots = scene_->roots_;
    auto it = std::find(roots.begin(), roots.end(), this);
    return static_cast<int>(it - roots.begin());
}

void SceneObject::SetSiblingIndexAmongRoots(int index) {
    if (!scene_) return;
    auto& roots = scene_->roots_;
    auto it = std::find(roots.begin(), roots.end(), this);
    if (it == roots.end()) return;
    roots.erase(it);
    // Clamped after the removal, so the index counts positions among the other roots. With A, B,
    // C, moving A to 2 leaves B, C and gives B, C, A; index 9 ends up the same.
    index = std::clamp(index, 0, static_cast<int>(roots.size()));
    roots.insert(roots.begin() + index, this);
}

namespace {

SceneObject* FindIn(SceneObject* o, std::string_view name, bool includeInactive) {
    if (o->IsDestroying()) return nullptr;
    // An inactive object hides its whole subtree, as nothing below it can be active in the
    // hierarchy.
    if (!includeInactive && !o->ActiveInHierarchy()) return nullptr;
    if (o->Name() == name) return o;
    for (Transform* k : o->GetTransform()->Children()) {
        if (SceneObject* f = FindIn(k->Owner(), name, includeInactive)) return f;
    }
    return nullptr;
}

// Visits the roots of the active scene, then the persistent ones, until f returns true. f must not
// add or remove roots, which would invalidate the loops.
template <class F>
void ForEachLoadedRoot(F&& f) {
    Engine& e = Engine::Get();
    if (Scene* s = e.ActiveScene()) {
        for (SceneObject* r : s->Roots()) {
            if (f(r)) return;
        }
    }
    for (SceneObject* r : e.PersistentScene()->Roots()) {
        if (f(r)) return;
    }
}

void CollectTag(SceneObject* o, std::string_view tag, std::vector<SceneObject*>& out) {
    if (o->IsDestroying() || !o->ActiveInHierarchy()) return;
    if (o->CompareTag(tag)) out.push_back(o);
    for (Transform* k : o->GetTransform()->Children()) CollectTag(k->Owner(), tag, out);
}

}  // namespace

SceneObject* SceneObject::Find(std::string_view name) {
    SceneObject* found = nullptr;
    ForEachLoadedRoot([&](SceneObject* r) { return (found = FindIn(r, name, false)) != nullptr; });
    return found;
}

SceneObject* SceneObject::FindIncludingInactive(std::string_view name) {
    SceneObject* found = nullptr;
    ForEachLoadedRoot([&](SceneObject* r) { return (found = FindIn(r, name, true)) != nullptr; });
    return found;
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
    // Walks the loaded scenes in full even when the first object matches, so its cost is that of
    // FindAllWithTag.
    std::vector<SceneObject*> all = FindAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> SceneObject::FindAllWithTag(std::string_view tag) {
    std::vector<SceneObject*> out;
    ForEachLoadedRoot([&](SceneObject* r) {
        CollectTag(r, tag, out);
        // Never stops the walk, so matches from both scenes are collected.
        return false;
    });
    return out;
}

void Destroy(SceneObject* object) {
    if (object) Engine::Get().MarkDestroy(object);
}

void Destroy(Component* component) {
    if (component) Engine::Get().MarkDestroy(component);
}

void Destroy(SceneObject* object, float delay) {
    if (!object) return;
    if (!(delay > 0.0f)) {  // NaN too
        Destroy(object);
    } else {
        Engine::Get().DelayedDestroy(object, delay);
    }
}

void DontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    Transform* root = object->GetTransform()->Root();
    SceneObject* r = root->Owner();
    Scene* persistent = Engine::Get().PersistentScene();
    if (r->GetScene() == persistent) return;
    // Order matters: the root leaves its old list while scene_ still points there, then the
    // subtree is switched, and AfterParentChange appends the root to the persistent list.
    r->BeforeParentChange();
    std::vector<SceneObject*> stack{r};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->scene_ = persistent;
        for (Transform* k : o->GetTransform()->Children()) stack.push_back(k->Owner());
    }
    r->AfterParentChange();
}

std::string ObjectPath(const SceneObject& object) {
    std::string path = object.Name();
    // Climbs from the object to its root, putting each ancestor's name in front.
    for (const Transform* t = object.GetTransform()->Parent(); t; t = t->Parent()) {
        path = t->Owner()->Name() + "/" + path;
    }
    return path;
}

}  // namespace engine
