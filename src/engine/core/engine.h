// engine/core — the engine: owner of every scene object, the life cycle and the frame.
//
// One frame (Engine::Frame), top to bottom:
//   input -> physics steps due by the fixed-step accumulator (physics-step calls, simulate,
//   contact calls) -> first-frame calls -> per-frame calls -> routines and delayed calls that are
//   due -> tweens -> late per-frame calls -> draw -> end-of-frame routines -> destroys and scene
//   switches.
// Systems outside core (input, physics, tweens, drawing) plug into their phase with AddHook.
// One Engine exists at a time; tests make a fresh one per test.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class SceneObject;
class Component;
class Behaviour;
class Scene;
class Transform;
struct AsyncOperation;
struct RoutineTask;

enum class Phase { Input, PhysicsStep, Tweens, Draw, SceneUnload, FrameEnd };

struct FrameStats {
    int physicsSteps = 0;
};

class Engine {
public:
    // The cap on physics steps in one frame: a long frame drops the rest of its backlog instead
    // of spiralling (1/3 s of frame time at the default 0.02 s step).
    static constexpr int kMaxPhysicsStepsPerFrame = 17;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static bool Exists();

    // Runs one frame of `realDelta` seconds of real time.
    void Frame(double realDelta);
    const FrameStats& LastFrameStats() const { return stats_; }

    // A hook runs in its phase every frame (PhysicsStep: every physics step, after the
    // physics-step calls; SceneUnload: before a scene's objects are destroyed). Returns an id.
    int AddHook(Phase phase, std::function<void()> fn);
    void RemoveHook(int id);

    // Application events, forwarded to every live behaviour.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void SendApplicationQuit();

    // Destroys every object with its calls (the application is ending). An object or component
    // a call makes from here on gets no calls and is deleted with the rest. The destructor does
    // it when it was not done.
    void Shutdown();

    // The game cannot go on (nothing to play: no level can be built, the next scene is
    // missing). The caller has logged why; the application ends after this frame, failed.
    void Fail() { failed_ = true; }
    bool Failed() const { return failed_; }

    size_t ObjectCount() const { return objects_.size(); }
    size_t BehaviourCount() const;

    // ---- internals used by SceneObject, Behaviour and SceneManager --------------------------
    SceneObject* NewObject(std::string name, Scene* scene);
    void OnComponentAttached(SceneObject* o, Component* c);
    void UpdateActive(SceneObject* o);
    // After `o` got a new parent (or none): it joins or leaves the destruction of its ancestors.
    void ParentChanged(SceneObject* o);
    void SetBehaviourEnabled(Behaviour* b, bool enabled);
    void MarkDestroy(SceneObject* o);
    void MarkDestroy(Component* c);
    // Rises whenever objects or components are marked as being destroyed: unchanged means
    // nothing's IsDestroying() turned true in between.
    static uint64_t DestroyMarks() { return destroyMarks_; }
    void DestroyImmediate(SceneObject* o);
    // Makes a tree built with live_ = false take part in the life cycle (creation and enabling).
    void MakeLive(SceneObject* root);
    Scene* ActiveScene() const { return activeScene_; }
    Scene* PersistentScene() const { return persistentScene_.get(); }
    Scene* CreateScene(std::string name, int buildIndex);
    void UnloadScene(Scene* scene);
    void SetActiveScene(Scene* scene);
    void QueueSceneSwitch(std::function<void()> fn);
    void AddAsyncLoad(std::shared_ptr<AsyncOperation> op, std::function<void()> activate);

    RoutineHandle StartRoutine(Behaviour* owner, Routine routine);
    void StopRoutine(Behaviour* owner, RoutineHandle h);
    void StopAllRoutines(Behaviour* owner);
    void AddInvoke(Behaviour* owner, std::string name, float delay, float interval,
                   std::function<void()> call);
    void CancelInvoke(Behaviour* owner, std::string_view name, bool all);
    bool IsInvoking(const Behaviour* owner, std::string_view name) const;
    void DelayedDestroy(SceneObject* o, float delay);

private:
    friend class Behaviour;
    // Which per-frame calls a behaviour in `behaviours_` gets, side by side with it, so that a
    // dispatch reads one byte for every behaviour it passes over instead of the behaviour.
    enum : uint8_t {
        kCallsLive = 1,  // started, enabled and active
        kCallsFixedUpdate = 2,
        kCallsUpdate = 4,
        kCallsLateUpdate = 8,
        kCallsAll = kCallsFixedUpdate | kCallsUpdate | kCallsLateUpdate,
    };
    void NotOverridden(Behaviour* b, uint8_t call);
    void SetLive(Behaviour* b);

    struct Hook {
        int id;
        Phase phase;
        std::function<void()> fn;
    };
    struct Invocation;
    struct PendingStart;
    struct DelayedDestroyEntry {
        Ref<SceneObject> target;
        double due = 0.0;
        uint64_t frame = 0;
    };
    struct AsyncLoad;

    void RunHooks(Phase phase);
    void RunStarts();
    void DispatchFixedUpdate();
    void DispatchUpdate();
    void DispatchLateUpdate();
    void ResumeRoutines(bool endOfFrame);
    void RunInvokes();
    void FlushDestroys();
    void ProcessSceneSwitches();
    void CompactBehaviours();
    void CreateAndEnable(Behaviour* b);
    void Disable(Behaviour* b, bool stopRoutines);
    void DestroyTree(SceneObject* o);
    void DeleteTree(SceneObject* o);
    void MarkTree(SceneObject* o);
    void Save(SceneObject* o);
    void RunDelayedDestroys();
    void RemoveFromDispatch(Behaviour* b);
    void EndRoutinesAndCalls(Behaviour* b);
    void ResumeTask(RoutineTask* t);
    void EndTask(RoutineTask* t);
    void CleanTasks();
    template <class F>
    void ForEachBehaviour(uint8_t call, F&& f);

    inline static uint64_t destroyMarks_ = 0;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    // The children UpdateActive walks, level after level: its calls may reparent them, so each
    // level works on a copy (kept here, so that activating a tree allocates nothing).
    std::vector<Transform*> activeWalk_;
    std::vector<Behaviour*> behaviours_;  // dispatch order; null slots compacted at frame end
    std::vector<uint8_t> calls_;          // kCalls* of each of behaviours_
    bool behavioursHaveHoles_ = false;
    std::vector<PendingStart> pendingStarts_;
    // Refs: a destroyed object may be deleted at once (DestroyImmediate) before the flush.
    std::vector<Ref<SceneObject>> pendingDestroys_;
    std::vector<Ref<Component>> pendingComponentDestroys_;
    // Kept by the engine, not on an object: nothing the game destroys can take them along.
    std::vector<DelayedDestroyEntry> delayedDestroys_;
    std::vector<std::unique_ptr<RoutineTask>> tasks_;
    uint32_t nextTaskId_ = 1;
    std::vector<std::unique_ptr<Invocation>> invocations_;
    std::vector<std::unique_ptr<Invocation>> doomedInvocations_;  // reused: cancelled ones going
    std::vector<Hook> hooks_;
    int nextHookId_ = 1;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* activeScene_ = nullptr;
    std::unique_ptr<Scene> persistentScene_;
    std::vector<std::function<void()>> sceneSwitches_;
    std::vector<std::unique_ptr<AsyncLoad>> asyncLoads_;
    double physicsAccumulator_ = 0.0;
    FrameStats stats_;
    bool failed_ = false;
    bool shutDown_ = false;
    int dispatchDepth_ = 0;
};

}  // namespace engine
