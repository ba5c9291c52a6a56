// engine/core — loading scenes by name or build index.
//
// The build list (assets/scenes/build.json: an array of scene names, index 0 first) names the
// scenes; a scene is a data file assets/scenes/<name>.json, or a builder registered in code (tests,
// demos). A load replaces the active scene at the end of the current frame: the old scene's
// objects are destroyed (those moved to the persistent scene stay), the new scene's objects are
// all created and enabled, and their first frame is the next one. An asynchronous load reports
// progress up to 0.9 and waits there until activation is allowed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene;

struct AsyncOperation {
    float progress = 0.0f;             // 0 ... 0.9 while loading, 1 when done
    bool isDone = false;
    bool allowSceneActivation = true;  // set false to hold the scene at 0.9
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    static void SetBuildList(std::vector<std::string> names);
    // Reads assets/scenes/build.json; logs and keeps the current list when it is broken.
    static bool LoadBuildList();
    static const std::vector<std::string>& BuildList();
    static int BuildIndexOf(std::string_view name);  // -1 when not in the list
    // A scene made by code instead of a file (takes precedence over a file of the same name).
    static void RegisterBuilder(const std::string& name, Builder builder);

    // Returns false (and logs) when the scene is unknown; the active scene then stays.
    static bool LoadScene(std::string_view name);
    static bool LoadScene(int buildIndex);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    static void ReloadActiveScene();

    static Scene* ActiveScene();
    static Scene* PersistentScene();

    // Called after every activation of a scene, with the new active scene.
    static void AddActivatedListener(std::function<void(Scene&)> listener);
};

}  // namespace engine
