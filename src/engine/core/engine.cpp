#include "engine/core/engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/routine_internal.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace engine {

// Delays are floats and the clock a double: 0.15f is 0.1500000060 s, a hair more than nine
// frames of 1/60 s. Anything due within this much counts as due, so a delay of a whole number of
// frames falls in its frame instead of the next. Far below a frame, far above float error.
constexpr double kDueSlack = 1e-5;

void SetInEndOfFramePhase(bool in);           // routine.cpp
void ResetSceneManagerListeners();            // scene_manager.cpp

namespace {
Engine* g_engine = nullptr;
}

struct Engine::Invocation {
    Ref<Behaviour> owner;
    const Behaviour* ownerRaw = nullptr;
    std::string name;
    double due = 0.0;
    double interval = 0.0;  // > 0 repeats
    uint64_t frame = 0;
    std::function<void()> call;
    bool cancelled = false;
    bool running = false;  // its call is on the stack: the callable must outlive it
};

struct Engine::PendingStart {
    Ref<Behaviour> behaviour;
    uint64_t frame = 0;
};

struct Engine::AsyncLoad {
    std::shared_ptr<AsyncOperation> op;
    std::function<void()> activate;
    uint64_t startFrame = 0;
};

Engine::Engine() {
    assert(!g_engine && "only one Engine at a time");
    g_engine = this;
    Time::Reset();
    ResetSceneManagerListeners();
    persistentScene_ = std::make_unique<Scene>();
    persistentScene_->name_ = "DontDestroyOnLoad";
    persistentScene_->persistent_ = true;
    activeScene_ = CreateScene("Untitled", -1);
}

Engine::~Engine() {
    Shutdown();
    g_engine = nullptr;
}

Engine& Engine::Get() {
    assert(g_engine && "no Engine exists");
    return *g_engine;
}

bool Engine::Exists() { return g_engine != nullptr; }

size_t Engine::BehaviourCount() const {
    return static_cast<size_t>(
        std::count_if(behaviours_.begin(), behaviours_.end(), [](Behaviour* b) { return b; }));
}

void Engine::Shutdown() {
    if (shutDown_) return;
    // From here on a new object is born being destroyed (see NewObject): it gets no calls, so
    // an OnDestroy that makes one cannot keep the loops below going.
    shutDown_ = true;
    std::vector<Scene*> scenes;
    for (auto& s : scenes_) scenes.push_back(s.get());
    scenes.push_back(persistentScene_.get());
    for (Scene* s : scenes) {
        // Refs: one root's calls may delete or move another.
        const std::vector<Ref<SceneObject>> roots(s->roots_.begin(), s->roots_.end());
        for (const Ref<SceneObject>& r : roots) {
            if (SceneObject* o = r.Get(); o && !o->transform_->Parent()) DestroyTree(o);
        }
    }
    // Roots the calls above made or moved in.
    for (Scene* s : scenes) {
        while (!s->roots_.empty()) DestroyTree(s->roots_.back());
    }
    for (auto& t : tasks_) {
        if (t->root && !t->running) t->root.destroy();
        t->root = {};
    }
    tasks_.clear();
    // A capture may make a delayed call as it goes: each round is dropped off an emptied list.
    for (int round = 0; round < 8 && !invocations_.empty(); ++round) {
        std::vector<std::unique_ptr<Invocation>> doomed = std::move(invocations_);
        invocations_.clear();
    }
    invocations_.clear();
    delayedDestroys_.clear();
    objects_.clear();
    behaviours_.clear();
    calls_.clear();
}

// ---- the frame ----------------------------------------------------------------------------

void Engine::Frame(double realDelta) {
    Time::BeginFrame(realDelta);
    stats_ = {};

    // Input: touches, mouse and keys for this frame.
    RunHooks(Phase::Input);

    // Physics: as many fixed steps as the scaled time owes, capped.
    physicsAccumulator_ += Time::Delta();
    const double step = Time::FixedStep();
    while (physicsAccumulator_ >= step && stats_.physicsSteps < kMaxPhysicsStepsPerFrame) {
        Time::SetInPhysicsStep(true);
        DispatchFixedUpdate();
        RunHooks(Phase::PhysicsStep);  // simulate, then contact calls
        Time::SetInPhysicsStep(false);
        physicsAccumulator_ -= step;
        ++stats_.physicsSteps;
    }
    if (stats_.physicsSteps == kMaxPhysicsStepsPerFrame) {
        physicsAccumulator_ = std::min(physicsAccumulator_, step);
    }

    // First-frame calls of behaviours enabled before this frame.
    RunStarts();
    // Per-frame calls.
    DispatchUpdate();
    // Routines and delayed calls that are due.
    ResumeRoutines(false);
    RunInvokes();
    RunDelayedDestroys();
    // Tweens.
    RunHooks(Phase::Tweens);
    // Late per-frame calls.
    DispatchLateUpdate();
    // Draw.
    RunHooks(Phase::Draw);
    // End-of-frame routines.
    SetInEndOfFramePhase(true);
    ResumeRoutines(true);
    SetInEndOfFramePhase(false);
    // Destroys, then scene switches.
    FlushDestroys();
    ProcessSceneSwitches();
    FlushDestroys();
    CleanTasks();
    CompactBehaviours();
    RunHooks(Phase::FrameEnd);
}

int Engine::AddHook(Phase phase, std::function<void()> fn) {
    const int id = nextHookId_++;
    hooks_.push_back({id, phase, std::move(fn)});
    return id;
}

void Engine::RemoveHook(int id) {
    for (auto& h : hooks_) {
        if (h.id == id) h.fn = nullptr;
    }
}

void Engine::RunHooks(Phase phase) {
    for (size_t i = 0; i < hooks_.size(); ++i) {
        if (hooks_[i].phase == phase && hooks_[i].fn) hooks_[i].fn();
    }
}

// `call`: the kCalls* bit a behaviour needs besides being live, or 0 for every live one.
template <class F>
void Engine::ForEachBehaviour(uint8_t call, F&& f) {
    ++dispatchDepth_;
    const uint8_t want = kCallsLive | call;
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        if ((calls_[i] & want) == want) f(behaviours_[i]);
    }
    --dispatchDepth_;
}

void Engine::DispatchFixedUpdate() {
    ForEachBehaviour(kCallsFixedUpdate, [](Behaviour* b) { b->OnFixedUpdate(); });
}
void Engine::DispatchUpdate() {
    ForEachBehaviour(kCallsUpdate, [](Behaviour* b) { b->OnUpdate(); });
}
void Engine::DispatchLateUpdate() {
    ForEachBehaviour(kCallsLateUpdate, [](Behaviour* b) { b->OnLateUpdate(); });
}

void Engine::NotOverridden(Behaviour* b, uint8_t call) {
    if (b->dispatchIndex_ < behaviours_.size() && behaviours_[b->dispatchIndex_] == b) {
        calls_[b->dispatchIndex_] &= static_cast<uint8_t>(~call);
    }
}

// Live exactly while started and enabled: the same test the dispatch made on the behaviour.
void Engine::SetLive(Behaviour* b) {
    if (b->dispatchIndex_ >= behaviours_.size() || behaviours_[b->dispatchIndex_] != b) return;
    uint8_t& c = calls_[b->dispatchIndex_];
    c = static_cast<uint8_t>(b->started_ && b->enabledCalled_ ? c | kCallsLive : c & ~kCallsLive);
}

void Engine::RunStarts() {
    const uint64_t frame = Time::FrameCount();
    const size_t n = pendingStarts_.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        PendingStart ps = pendingStarts_[i];
        Behaviour* b = ps.behaviour.Get();
        if (!b) continue;
        if (ps.frame >= frame) {
            pendingStarts_[kept++] = ps;
            continue;
        }
        b->startQueued_ = false;
        if (b->started_ || !b->enabledCalled_) continue;  // re-queued when enabled again
        b->started_ = true;
        SetLive(b);
        b->OnStart();
    }
    // Starts queued by the calls above were appended after n; keep them.
    for (size_t i = n; i < pendingStarts_.size(); ++i) pendingStarts_[kept++] = pendingStarts_[i];
    pendingStarts_.resize(kept);
}

void Engine::SendApplicationPause(bool paused) {
    ForEachBehaviour(0, [&](Behaviour* b) { b->OnApplicationPause(paused); });
}
void Engine::SendApplicationFocus(bool focused) {
    ForEachBehaviour(0, [&](Behaviour* b) { b->OnApplicationFocus(focused); });
}
void Engine::SendApplicationQuit() {
    ++dispatchDepth_;
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        if (Behaviour* b = behaviours_[i]; b && b->created_) b->OnApplicationQuit();
    }
    --dispatchDepth_;
}

// ---- objects and the life cycle -------------------------------------------------------------

Scene* Engine::CreateScene(std::string name, int buildIndex) {
    auto s = std::make_unique<Scene>();
    s->name_ = std::move(name);
    s->buildIndex_ = buildIndex;
    Scene* raw = s.get();
    scenes_.push_back(std::move(s));
    return raw;
}

void Engine::SetActiveScene(Scene* scene) { activeScene_ = scene; }

void Engine::UnloadScene(Scene* scene) {
    if (!scene || scene->persistent_) return;
    RunHooks(Phase::SceneUnload);
    // Refs: one root's OnDestroy may delete another, or move it (out of the scene, too).
    const std::vector<Ref<SceneObject>> roots(scene->roots_.begin(), scene->roots_.end());
    for (const Ref<SceneObject>& ref : roots) {
        SceneObject* r = ref.Get();
        if (r && r->scene_ == scene && !r->transform_->Parent()) DestroyTree(r);
    }
    // Objects moved into this scene by callbacks during the unload go too.
    while (!scene->roots_.empty()) DestroyTree(scene->roots_.back());
    if (activeScene_ == scene) activeScene_ = nullptr;
    scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(),
                                 [&](const auto& p) { return p.get() == scene; }),
                  scenes_.end());
}

SceneObject* Engine::NewObject(std::string name, Scene* scene) {
    std::unique_ptr<SceneObject> o(new SceneObject(std::move(name)));
    SceneObject* raw = o.get();
    raw->scene_ = scene ? scene : activeScene_;
    raw->storeIndex_ = objects_.size();
    objects_.push_back(std::move(o));
    auto t = std::make_unique<Transform>();
    raw->transform_ = t.get();
    t->owner_ = raw;
    // Most objects hold their transform and one more component (a renderer, a collider): room
    // for both at once spares the list's growth at the second.
    raw->components_.reserve(2);
    raw->components_.push_back(std::move(t));
    raw->ComponentsChanged();
    raw->scene_->roots_.push_back(raw);
    raw->activeInHierarchy_ = raw->activeSelf_;
    if (shutDown_) raw->destroying_ = raw->deleting_ = raw->stillborn_ = true;
    return raw;
}

void Engine::OnComponentAttached(SceneObject* o, Component* c) {
    // Goes with its object, without calls, unless the object is saved (Save).
    if (o->destroying_) c->destroying_ = true;
    auto* b = c->AsBehaviour();
    if (!b) return;
    b->dispatchIndex_ = behaviours_.size();
    behaviours_.push_back(b);
    calls_.push_back(kCallsAll);
    if (o->live_ && o->activeInHierarchy_) CreateAndEnable(b);
}

void Engine::CreateAndEnable(Behaviour* b) {
    SceneObject* o = b->owner_;
    if (!o->live_ || !o->activeInHierarchy_ || b->destroying_) return;
    if (!b->created_) {
        b->created_ = true;
        b->OnCreate();
    }
    if (b->enabled_ && o->activeInHierarchy_ && !b->enabledCalled_ && !b->destroying_) {
        b->enabledCalled_ = true;
        SetLive(b);
        b->OnEnable();
        if (!b->started_ && !b->startQueued_ && b->enabledCalled_) {
            b->startQueued_ = true;
            pendingStarts_.push_back({Ref<Behaviour>(b), Time::FrameCount()});
        }
    }
}

void Engine::Disable(Behaviour* b, bool stopRoutines) {
    if (!b->enabledCalled_) return;
    b->enabledCalled_ = false;
    SetLive(b);
    if (stopRoutines) StopAllRoutines(b);
    b->OnDisable();
}

void Engine::SetBehaviourEnabled(Behaviour* b, bool enabled) {
    if (b->enabled_ == enabled) return;
    if (b->switchingEnabled_ >= 2) {
        // One switch back from the calls a switch caused is fine (an OnEnable that finds it is
        // not ready and disables itself); a third in a row is a chase of calls flipping it back
        // and forth until the stack runs out.
        log::Error("SetEnabled({}) on a behaviour of \"{}\" refused: its OnEnable or OnDisable "
                   "from the last SetEnabled is running",
                   enabled, ObjectPath(*b->owner_));
        return;
    }
    b->enabled_ = enabled;
    ++b->switchingEnabled_;
    if (enabled) {
        CreateAndEnable(b);
    } else {
        Disable(b, false);
    }
    --b->switchingEnabled_;
}

void Engine::UpdateActive(SceneObject* o) {
    const Transform* p = o->transform_->Parent();
    const bool parentActive = p ? p->Owner()->activeInHierarchy_ : true;
    const bool now = parentActive && o->activeSelf_;
    if (now == o->activeInHierarchy_) return;
    o->activeInHierarchy_ = now;
    // SetActive on `o` is refused until its calls and its subtree's are over. Restored, not
    // cleared: a parent change from a call may bring us here again for the same object.
    const bool wasActivating = o->activating_;
    o->activating_ = true;
    if (o->live_) {
        // Index loop: a behaviour may add components while it is being enabled.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            auto* b = o->components_[i]->AsBehaviour();
            if (!b) continue;
            if (o->activeInHierarchy_) {
                CreateAndEnable(b);
            } else {
                Disable(b, true);
            }
        }
    }
    if (o->transform_->ChildCount() > 0) {
        const size_t start = activeWalk_.size();
        const std::vector<Transform*>& kids = o->transform_->Children();
        activeWalk_.insert(activeWalk_.end(), kids.begin(), kids.end());
        const size_t end = activeWalk_.size();
        for (size_t i = start; i < end; ++i) {
            Transform* k = activeWalk_[i];
            if (k->Parent() == o->transform_) UpdateActive(k->Owner());
        }
        activeWalk_.resize(start);
    }
    o->activating_ = wasActivating;
}

void Engine::MakeLive(SceneObject* root) {
    // Every object of the tree becomes live first, so a behaviour created early can already
    // find the rest of the tree; then the calls run in tree order.
    std::vector<SceneObject*> order;
    std::vector<SceneObject*> stack{root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->live_ = true;
        order.push_back(o);
        const auto& ch = o->transform_->Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back((*it)->Owner());
    }
    for (SceneObject* o : order) {
        if (Resolve(o->GetHandle()) != o || !o->activeInHierarchy_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            if (auto* b = o->components_[i]->AsBehaviour()) CreateAndEnable(b);
        }
    }
}

namespace {
// Queues `x` unless it is queued already (only when a subtree is saved: short lists).
template <class T>
void QueueOnce(std::vector<Ref<T>>& list, T* x) {
    if (std::find(list.begin(), list.end(), Ref<T>(x)) == list.end()) list.emplace_back(x);
}
}  // namespace

void Engine::MarkTree(SceneObject* o) {
    ++destroyMarks_;
    std::vector<SceneObject*> stack{o};
    while (!stack.empty()) {
        SceneObject* s = stack.back();
        stack.pop_back();
        s->destroying_ = true;
        for (auto& c : s->components_) c->destroying_ = true;
        for (Transform* k : s->transform_->Children()) stack.push_back(k->Owner());
    }
}

void Engine::MarkDestroy(SceneObject* o) {
    if (!o || o->destroyRequested_) return;
    o->destroyRequested_ = true;
    // Under an object being destroyed it goes with that one; the request keeps it marked (and
    // ParentChanged or Save queues it) if it is moved out from under that one first.
    if (o->destroying_) return;
    MarkTree(o);
    pendingDestroys_.emplace_back(o);
}

void Engine::MarkDestroy(Component* c) {
    if (!c || c->destroyRequested_) return;
    if (dynamic_cast<Transform*>(c)) {
        log::Error("a Transform cannot be destroyed on its own; destroy its object");
        return;
    }
    c->destroyRequested_ = true;
    if (c->destroying_) return;  // its object is being destroyed: as above
    c->destroying_ = true;
    ++destroyMarks_;
    pendingComponentDestroys_.emplace_back(c);
}

void Engine::ParentChanged(SceneObject* o) {
    if (o->deleting_) return;  // stillborn: moved among objects being deleted
    const Transform* p = o->transform_->Parent();
    const bool parentDying = p && p->Owner()->destroying_;
    if (parentDying && !o->destroying_) {
        // Destroy(parent) takes the children it has at the end of the frame.
        MarkTree(o);
    } else if (!parentDying && o->destroying_) {
        if (o->destroyRequested_) {
            // Moved out, but destroyed itself: now a tree of its own to destroy.
            QueueOnce(pendingDestroys_, o);
        } else {
            Save(o);
        }
    }
    UpdateActive(o);
}

// Takes `o`'s subtree out of the destruction it was marked for with an ancestor: what was
// destroyed itself stays marked and queued, the rest carries on as if never marked. Behaviours
// that got no calls while it was marked (added meanwhile) are created and enabled now.
void Engine::Save(SceneObject* o) {
    std::vector<Ref<SceneObject>> saved;
    std::vector<SceneObject*> stack{o};
    while (!stack.empty()) {
        SceneObject* s = stack.back();
        stack.pop_back();
        if (s->destroyRequested_) {
            QueueOnce(pendingDestroys_, s);
            continue;
        }
        s->destroying_ = false;
        for (auto& c : s->components_) {
            c->destroying_ = c->destroyRequested_;
            if (c->destroyRequested_) QueueOnce(pendingComponentDestroys_, c.get());
        }
        saved.emplace_back(s);
        for (Transform* k : s->transform_->Children()) stack.push_back(k->Owner());
    }
    UpdateActive(o);
    for (const Ref<SceneObject>& ref : saved) {
        for (size_t i = 0;; ++i) {
            SceneObject* s = ref.Get();
            if (!s || !s->live_ || !s->activeInHierarchy_ || i >= s->components_.size()) break;
            if (auto* b = s->components_[i]->AsBehaviour()) CreateAndEnable(b);
        }
    }
}

void Engine::DestroyImmediate(SceneObject* o) {
    if (o) DestroyTree(o);
}

void Engine::DestroyTree(SceneObject* root) {
    // From here the tree is fixed (Transform::SetParent refuses moves into or out of it) and
    // whatever the calls below add to it is born marked and gets no calls.
    ++destroyMarks_;
    std::vector<Ref<SceneObject>> order;
    std::vector<SceneObject*> stack{root};
    while (!stack.empty()) {
        SceneObject* s = stack.back();
        stack.pop_back();
        s->destroying_ = s->deleting_ = true;
        for (auto& c : s->components_) c->destroying_ = true;
        order.emplace_back(s);
        for (Transform* k : s->transform_->Children()) stack.push_back(k->Owner());
    }
    const Ref<SceneObject> rootRef(root);
    // Refs and index loops: a call may add components, or delete objects of the tree at once.
    const auto forEachBehaviour = [&](auto&& call) {
        for (const Ref<SceneObject>& ref : order) {
            for (size_t i = 0;; ++i) {
                SceneObject* s = ref.Get();
                if (!s || i >= s->components_.size()) break;
                if (auto* b = s->components_[i]->AsBehaviour()) call(b);
            }
        }
    };
    forEachBehaviour([&](Behaviour* b) { Disable(b, true); });
    forEachBehaviour([](Behaviour* b) {
        if (b->created_) {
            b->created_ = false;
            b->OnDestroy();
        }
    });
    // Before anything of the tree is deleted, since locals may point anywhere in it; disabled
    // behaviours' routines too, which disabling did not stop.
    forEachBehaviour([&](Behaviour* b) { EndRoutinesAndCalls(b); });
    if (!rootRef) return;  // a callback deleted it already
    // Detach the root from its parent or its scene's roots.
    if (root->transform_->Parent()) {
        root->BeforeParentChange();
        root->transform_->DetachFromParent();
    } else {
        root->BeforeParentChange();
    }
    DeleteTree(root);
}

void Engine::RemoveFromDispatch(Behaviour* b) {
    if (b->dispatchIndex_ < behaviours_.size() && behaviours_[b->dispatchIndex_] == b) {
        behaviours_[b->dispatchIndex_] = nullptr;
        calls_[b->dispatchIndex_] = 0;
        behavioursHaveHoles_ = true;
    }
    EndRoutinesAndCalls(b);
}

// The behaviour is about to be deleted: its routines' locals and its delayed calls' captures go
// first, while what they point at is still there.
void Engine::EndRoutinesAndCalls(Behaviour* b) {
    if (!b->scheduled_) return;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i]->ownerRaw == b) EndTask(tasks_[i].get());
    }
    // By index, and each capture destroyed after its entry is settled: a capture's destructor
    // may make a delayed call of its own, which grows (and may move) the list.
    for (size_t i = 0; i < invocations_.size(); ++i) {
        Invocation* inv = invocations_[i].get();
        if (inv->ownerRaw != b) continue;
        inv->cancelled = true;
        if (inv->running) continue;
        auto doomed = std::move(inv->call);
        inv->call = nullptr;
    }
}

void Engine::DeleteTree(SceneObject* o) {
    // Children first; each child detaches itself from `o` as it goes.
    while (o->transform_->ChildCount() > 0) {
        Transform* k = o->transform_->Children().back();
        k->DetachFromParent();
        DeleteTree(k->Owner());
    }
    for (auto& c : o->components_) {
        if (auto* b = c->AsBehaviour()) RemoveFromDispatch(b);
    }
    const size_t idx = o->storeIndex_;
    assert(idx < objects_.size() && objects_[idx].get() == o);
    std::unique_ptr<SceneObject> doomed = std::move(objects_[idx]);
    if (idx + 1 != objects_.size()) {
        objects_[idx] = std::move(objects_.back());
        objects_[idx]->storeIndex_ = idx;
    }
    objects_.pop_back();
    // Components die in reverse order of creation, the Transform last.
    while (doomed->components_.size() > 1) {
        doomed->components_.pop_back();
        doomed->ComponentsChanged();
    }
    doomed.reset();
}

void Engine::FlushDestroys() {
    while (!pendingComponentDestroys_.empty() || !pendingDestroys_.empty()) {
        std::vector<Ref<Component>> comps;
        comps.swap(pendingComponentDestroys_);
        for (const Ref<Component>& ref : comps) {
            Component* c = ref.Get();
            if (!c) continue;
            SceneObject* o = c->owner_;
            if (auto* b = c->AsBehaviour()) {
                Disable(b, true);
                if (b->created_) {
                    b->created_ = false;
                    b->OnDestroy();
                }
                RemoveFromDispatch(b);
            }
            if (!ref) continue;
            auto& list = o->components_;
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const auto& p) { return p.get() == c; });
            if (it != list.end()) {
                list.erase(it);
                o->ComponentsChanged();
            }
        }
        std::vector<Ref<SceneObject>> objs;
        objs.swap(pendingDestroys_);
        for (const Ref<SceneObject>& r : objs) {
            if (SceneObject* o = r.Get()) DestroyTree(o);
        }
    }
}

void Engine::CompactBehaviours() {
    if (!behavioursHaveHoles_ || dispatchDepth_ > 0) return;
    size_t k = 0;
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        if (Behaviour* b = behaviours_[i]) {
            b->dispatchIndex_ = k;
            calls_[k] = calls_[i];
            behaviours_[k++] = b;
        }
    }
    behaviours_.resize(k);
    calls_.resize(k);
    behavioursHaveHoles_ = false;
}

// ---- scene switches -------------------------------------------------------------------------

void Engine::QueueSceneSwitch(std::function<void()> fn) { sceneSwitches_.push_back(std::move(fn)); }

void Engine::AddAsyncLoad(std::shared_ptr<AsyncOperation> op, std::function<void()> activate) {
    auto l = std::make_unique<AsyncLoad>();
    l->op = std::move(op);
    l->activate = std::move(activate);
    l->startFrame = Time::FrameCount();
    asyncLoads_.push_back(std::move(l));
}

void Engine::ProcessSceneSwitches() {
    // A plain load wins over anything queued before it in the same frame: the last one stands.
    if (!sceneSwitches_.empty()) {
        auto fn = std::move(sceneSwitches_.back());
        sceneSwitches_.clear();
        fn();
    }
    // Asynchronous loads advance a step each frame up to 0.9, then wait for permission.
    for (size_t i = 0; i < asyncLoads_.size();) {
        AsyncLoad& l = *asyncLoads_[i];
        if (l.op->progress < 0.9f) {
            l.op->progress = std::min(0.9f, l.op->progress + 0.3f);
            ++i;
            continue;
        }
        if (!l.op->allowSceneActivation) {
            ++i;
            continue;
        }
        auto load = std::move(asyncLoads_[i]);
        asyncLoads_.erase(asyncLoads_.begin() + static_cast<long>(i));
        load->activate();
        load->op->progress = 1.0f;
        load->op->isDone = true;
    }
}

// ---- routines and delayed calls ---------------------------------------------------------------

RoutineHandle Engine::StartRoutine(Behaviour* owner, Routine routine) {
    if (owner->destroying_) {
        log::Warn("routine not started: object \"{}\" is being destroyed", owner->owner_->Name());
        return {};
    }
    if (!owner->owner_->activeInHierarchy_) {
        log::Warn("routine not started: object \"{}\" is inactive", owner->owner_->Name());
        return {};
    }
    Routine::Handle h = routine.Release();
    if (!h) return {};
    auto t = std::make_unique<RoutineTask>();
    t->id = nextTaskId_++;
    t->owner = Ref<Behaviour>(owner);
    t->ownerRaw = owner;
    owner->scheduled_ = true;
    t->root = h;
    t->current = h;
    h.promise().task = t.get();
    RoutineTask* raw = t.get();
    tasks_.push_back(std::move(t));
    ResumeTask(raw);
    return {raw->id};
}

void Engine::ResumeTask(RoutineTask* t) {
    t->kind = WaitKind::None;
    t->running = true;
    t->current.resume();
    t->running = false;
}

// Index loops: destroying a frame runs its locals' destructors, which may start routines.
void Engine::StopRoutine(Behaviour* owner, RoutineHandle h) {
    if (!h) return;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        RoutineTask* t = tasks_[i].get();
        if (t->id == h.id && t->ownerRaw == owner) EndTask(t);
    }
}

void Engine::StopAllRoutines(Behaviour* owner) {
    for (size_t i = 0; i < tasks_.size(); ++i) {
        if (tasks_[i]->ownerRaw == owner) EndTask(tasks_[i].get());
    }
}

// Destroys the routine's frames (the outermost takes the nested ones along) and so its locals,
// now. A routine that is running (it stopped itself, or a call it made did) keeps the frame it
// runs in: it goes no further than its next wait and CleanTasks destroys it. The task itself
// stays in the list until then, so stopping allocates and moves nothing.
void Engine::EndTask(RoutineTask* t) {
    t->stopped = true;
    if (t->running || !t->root) return;
    // Cleared first: a local's destructor may stop this routine again.
    const std::coroutine_handle<> root = std::exchange(t->root, {});
    t->current = {};
    root.destroy();
}

void Engine::ResumeRoutines(bool endOfFrame) {
    const uint64_t frame = Time::FrameCount();
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineTask* t = tasks_[i].get();
        if (t->done || t->stopped || t->running) continue;
        bool due = false;
        switch (t->kind) {
            case WaitKind::Scaled:
                due = !endOfFrame && frame > t->frame &&
                      Time::SinceStart() >= t->until - kDueSlack;
                break;
            case WaitKind::Unscaled:
                due = !endOfFrame && frame > t->frame &&
                      Time::RealSinceStart() >= t->until - kDueSlack;
                break;
            case WaitKind::Frames:
                due = !endOfFrame && static_cast<double>(frame) >= t->until;
                break;
            case WaitKind::Until:
                due = !endOfFrame && frame > t->frame && t->predicate && t->predicate();
                break;
            case WaitKind::EndOfFrame:
                due = endOfFrame && static_cast<double>(frame) >= t->until;
                break;
            case WaitKind::None: break;
        }
        if (due && !t->stopped) ResumeTask(t);
    }
    CleanTasks();
}

void Engine::CleanTasks() {
    size_t k = 0;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        RoutineTask* t = tasks_[i].get();
        if ((t->done || t->stopped) && !t->running) {
            if (t->root) t->root.destroy();
            t->root = {};
            continue;
        }
        if (k != i) tasks_[k] = std::move(tasks_[i]);
        ++k;
    }
    tasks_.resize(k);
}

void Engine::AddInvoke(Behaviour* owner, std::string name, float delay, float interval,
                       std::function<void()> call) {
    auto inv = std::make_unique<Invocation>();
    inv->owner = Ref<Behaviour>(owner);
    inv->ownerRaw = owner;
    owner->scheduled_ = true;
    inv->name = std::move(name);
    inv->due = Time::SinceStart() + (std::isnan(delay) ? 0.0f : std::max(delay, 0.0f));
    inv->interval = interval;
    inv->frame = Time::FrameCount();
    inv->call = std::move(call);
    invocations_.push_back(std::move(inv));
}

void Engine::CancelInvoke(Behaviour* owner, std::string_view name, bool all) {
    for (auto& inv : invocations_) {
        if (inv->ownerRaw == owner && (all || inv->name == name)) inv->cancelled = true;
    }
}

bool Engine::IsInvoking(const Behaviour* owner, std::string_view name) const {
    for (const auto& inv : invocations_) {
        if (!inv->cancelled && inv->ownerRaw == owner && inv->name == name) return true;
    }
    return false;
}

void Engine::RunInvokes() {
    const uint64_t frame = Time::FrameCount();
    const size_t n = invocations_.size();
    for (size_t i = 0; i < n; ++i) {
        Invocation* inv = invocations_[i].get();
        if (inv->cancelled) continue;
        if (!inv->owner) {
            inv->cancelled = true;  // dropped with the others below
            continue;
        }
        if (frame <= inv->frame || Time::SinceStart() < inv->due - kDueSlack) continue;
        if (inv->interval > 0.0) {
            inv->due += inv->interval;
            inv->frame = frame;
        } else {
            inv->cancelled = true;
        }
        // Called in place: the list holds pointers, so calls that add invocations move nothing,
        // and `running` keeps a behaviour deleted meanwhile from dropping the callable under it.
        if (inv->call) {
            inv->running = true;
            inv->call();
            inv->running = false;
        }
    }
    // The cancelled leave the list first and are destroyed after it is whole again: a capture's
    // destructor may make a delayed call of its own, which adds to the list.
    size_t kept = 0;
    for (size_t i = 0; i < invocations_.size(); ++i) {
        if (invocations_[i]->cancelled) {
            doomedInvocations_.push_back(std::move(invocations_[i]));
        } else {
            if (kept != i) invocations_[kept] = std::move(invocations_[i]);
            ++kept;
        }
    }
    invocations_.resize(kept);
    doomedInvocations_.clear();
}

void Engine::DelayedDestroy(SceneObject* o, float delay) {
    delayedDestroys_.push_back({Ref<SceneObject>(o), Time::SinceStart() + delay, Time::FrameCount()});
}

// Due like a delayed call: game time, and never in the frame it was asked in.
void Engine::RunDelayedDestroys() {
    if (delayedDestroys_.empty()) return;
    const uint64_t frame = Time::FrameCount();
    const double now = Time::SinceStart();
    size_t kept = 0;
    for (size_t i = 0; i < delayedDestroys_.size(); ++i) {
        DelayedDestroyEntry& d = delayedDestroys_[i];
        if (!d.target) continue;
        if (frame <= d.frame || now < d.due - kDueSlack) {
            if (kept != i) delayedDestroys_[kept] = d;
            ++kept;
            continue;
        }
        MarkDestroy(d.target.Get());  // no calls: the list cannot change under the loop
    }
    delayedDestroys_.resize(kept);
}

}  // namespace engine
