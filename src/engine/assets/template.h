// engine/assets — templates: object trees as data, and their instantiation.
//
// A template file is a JSON object tree:
//   { "name": "Role", "tag": "Role", "layer": 8, "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "CapsuleCollider", "radius": 0.3 }, ... ],
//     "children": [ { ...another node... }, { "template": "Fx/Smoke", "name": "Smoke" } ] }
// A child with "template" is a nested template; the keys beside it override its root's name, tag,
// layer, active flag and transform, and add components and children. A scene file is
// { "objects": [ node, node, ... ] }. References (Ref<T> fields) are paths of names from the root
// of the file they are written in; in a scene file the first name is a root object's.
//
// Errors (a broken file, an unknown component or field, a bad value, a dangling reference) are
// logged with the file and the JSON path; the broken piece is left out and the rest is built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace engine {

class SceneObject;
class Transform;
class Scene;
struct ComponentType;

struct TemplateNode {
    struct ComponentEntry {
        struct Field {
            std::string key;
            nlohmann::json value;
            std::string where;  // "file: /json/pointer (Type).field", for messages
        };
        const ComponentType* type = nullptr;
        std::vector<Field> fields;  // the entry without "type", in key order
        std::string pointer;        // JSON pointer of the entry, for messages
    };
    std::string pointer;  // JSON pointer of the node
    std::string name = "Object";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    glm::vec3 position{0.0f};
    glm::vec3 euler{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the same turn, made once for every copy
    glm::vec3 scale{1.0f};
    // Which of the values above were written (they override a nested template's root).
    bool hasName = false, hasTag = false, hasLayer = false, hasActive = false;
    bool hasPosition = false, hasRotation = false, hasScale = false;
    std::string nestedPath;  // "" unless this node is a nested template
    std::vector<ComponentEntry> components;
    std::vector<TemplateNode> children;
};

class Template {
public:
    const std::string& Path() const { return path_; }
    bool IsScene() const { return isScene_; }
    const TemplateNode& Root() const { return roots_.front(); }
    const std::vector<TemplateNode>& Roots() const { return roots_; }

    // Parses a template or scene file. Problems go to the log and to `errors`; returns null only
    // when nothing usable was found (unparseable JSON, not an object).
    static std::unique_ptr<Template> Parse(const std::string& path, const std::string& text,
                                           std::vector<std::string>* errors = nullptr);

private:
    std::string path_;
    bool isScene_ = false;
    std::vector<TemplateNode> roots_;
};

// An asset path to a template, loaded on first use.
class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }
    const Template* Get() const;  // null (and logged once) when it cannot be loaded
    explicit operator bool() const { return !path_.empty() && Get() != nullptr; }

private:
    std::string path_;
    mutable const Template* cached_ = nullptr;
    mutable uint64_t cachedGeneration_ = 0;  // the asset cache's generation cached_ is from
};

// Creates a copy of the template's tree under `parent` (local values as in the file) and starts
// its behaviours. Returns the root, or null when the template is null.
SceneObject* Instantiate(const Template* t, Transform* parent = nullptr);
SceneObject* Instantiate(const TemplateRef& t, Transform* parent = nullptr);
// Loads "path" with Assets::LoadTemplate and instantiates it.
SceneObject* Instantiate(std::string_view path, Transform* parent = nullptr);
// Same, then places the root at a world position and rotation.
SceneObject* Instantiate(const Template* t, const glm::vec3& position, const glm::vec3& euler,
                         Transform* parent = nullptr);
// Builds every root of a scene file into `scene` and starts them together.
void BuildScene(const Template& t, Scene& scene);

}  // namespace engine
