/*
 * Keeps the build list, the scene builders and the activation listeners, and turns load requests
 * into scene switches. A request is checked first (Known, then Readable), so a bad name fails at
 * the call and leaves the active scene alone. The switch itself is handed to the engine as a
 * callback that runs Activate later. Loads by index are resolved to a name and take the same path.
 */
#include "engine/core/scene_manager.h"

#include <map>

#include "engine/assets/assets.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

struct SceneManagerState {
    std::vector<std::string> buildList;
    std::map<std::string, SceneManager::Builder, std::less<>> builders;
    std::vector<std::function<void(Scene&)>> listeners;
};

// Built on first use, so builders can be registered from static initializers of other files
// whatever their order.
SceneManagerState& State() {
    static SceneManagerState s;
    return s;
}

bool Known(std::string_view name) {
    auto& s = State();
    // Builders are looked up before the reserved names and the files, as Activate also prefers a
    // builder.
    if (s.builders.count(name)) return true;
    // The list of scenes sits beside them but is not one.
    if (name == "build" || name == "build.json") return false;
    return Assets::Exists("scenes/" + std::string(name));
}

// A scene file that cannot be read is refused when asked for (its error already said why),
// rather than switching to an empty scene later.
bool Readable(const std::string& name) {
    if (State().builders.count(name) || Assets::LoadTemplate("scenes/" + name)) return true;
    log::Error("scene \"{}\" cannot be read; it is not loaded", name);
    return false;
}

// Replaces the active scene by `name`: runs at the end of a frame.
void Activate(const std::string& name) {
    Engine& e = Engine::Get();
    // The old scene goes first; the new one is made active before it is filled, so that parentless
    // objects its builder creates land in it.
    e.UnloadScene(e.ActiveScene());
    Scene* scene = e.CreateScene(name, SceneManager::BuildIndexOf(name));
    e.SetActiveScene(scene);
    auto& s = State();
    if (auto it = s.builders.find(name); it != s.builders.end()) {
        it->second(*scene);
    } else if (const Template* t = Assets::LoadTemplate("scenes/" + name)) {
        BuildScene(*t, *scene);
    }
    log::Dev("scene \"{}\" active", name);
    // Iterates over a copy, because a listener may add another one and reallocate the vector. One
    // added this way is first called at the next activation.
    const auto listeners = s.listeners;
    for (auto& l : listeners) l(*scene);
}

// An empty result means no such scene: with three entries, indices 0 to 2 give names, -1 and 3
// give an empty string.
std::string NameOf(int buildIndex) {
    auto& list = State().buildList;
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) return {};
    return list[buildIndex];
}

}  // namespace

// Drops the listeners but keeps the build list and the registered builders.
void ResetSceneManagerListeners() { State().listeners.clear(); }

void SceneManager::SetBuildList(std::vector<std::string> names) {
    State().buildList = std::move(names);
}

bool SceneManager::LoadBuildList() {
    auto j = Assets::LoadJson("scenes/build");
    if (!j) return false;
    if (!j->is_array()) {
        Assets::ReportError("scenes/build.json: expected an array of scene names");
        return false;
    }
    // Names are collected apart and stored after the last one has passed, so a bad entry halfway
    // leaves the current list untouched.
    std::vector<std::string> names;
    for (const auto& v : *j) {
        if (!v.is_string()) {
            Assets::ReportError("scenes/build.json: expected an array of scene names");
            return false;
        }
        names.push_back(v.get<std::string>());
    }
    SetBuildList(std::move(names));
    return true;
}

const std::vector<std::string>& SceneManager::BuildList() { return State().buildList; }

// With duplicate names the first position wins.
int SceneManager::BuildIndexOf(std::string_view name) {
    auto& list = State().buildList;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == name) return static_cast<int>(i);
    }
    return -1;
}

// Registering a name again replaces its earlier builder.
void SceneManager::RegisterBuilder(const std::string& name, Builder builder) {
    State().builders[name] = std::move(builder);
}

bool SceneManager::LoadScene(std::string_view name) {
    if (!Known(name)) {
        log::Error("scene \"{}\" is not known", name);
        return false;
    }
    std::string n(name);
    if (!Readable(n)) return false;
    // The lambda owns a copy of the name, since the caller's string_view may no longer be valid
    // when the switch runs.
    Engine::Get().QueueSceneSwitch([n] { Activate(n); });
    return true;
}

bool SceneManager::LoadScene(int buildIndex) {
    const std::string name = NameOf(buildIndex);
    if (name.empty()) {
        log::Error("no scene at build index {}", buildIndex);
        return false;
    }
    return LoadScene(name);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    if (!Known(name)) {
        log::Error("scene \"{}\" is not known", name);
        return nullptr;
    }
    std::string n(name);
    if (!Readable(n)) return nullptr;
    // The engine and the caller share the operation: the caller can watch its progress or hold the
    // activation through it.
    Engine::Get().AddAsyncLoad(op, [n] { Activate(n); });
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    const std::string name = NameOf(buildIndex);
    if (name.empty()) {
        log::Error("no scene at build index {}", buildIndex);
        return nullptr;
    }
    return LoadSceneAsync(name);
}

void SceneManager::ReloadActiveScene() {
    // The name belongs to the scene about to be unloaded; LoadScene copies it before queuing the
    // switch.
    if (Scene* s = ActiveScene()) LoadScene(s->Name());
}

Scene* SceneManager::ActiveScene() { return Engine::Get().ActiveScene(); }
Scene* SceneManager::PersistentScene() { return Engine::Get().PersistentScene(); }

void SceneManager::AddActivatedListener(std::function<void(Scene&)> listener) {
    State().listeners.push_back(std::move(listener));
}

}  // namespace engine
