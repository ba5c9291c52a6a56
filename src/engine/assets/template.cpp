/*
 * Turns the JSON text of a template or scene into a tree of TemplateNode, and later builds scene
 * objects from that tree as often as asked. Parsing checks the shape, keys and component types but
 * keeps component field values as JSON; they are read into real components while building.
 * Building runs in a fixed order: create the objects and fill their components, resolve the
 * references collected on the way, place the root if asked, then make the result live. Most faults
 * in the data are reported and cost only the part they are in.
 */
#include "engine/assets/template.h"

#include <algorithm>

#include "engine/assets/assets.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/json_mapper.h"
#include "engine/core/engine.h"
#include "engine/core/mathf.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

namespace engine {
namespace {

// ---- parsing -------------------------------------------------------------------------------

struct Parser {
    std::string file;
    std::vector<std::string>* errors;

    // The text goes to the caller's list, if there is one, and to Assets::ReportError as well. An
    // empty pointer means the document's root and is shown as "/".
    void Error(const std::string& pointer, const std::string& message) {
        const std::string text = file + ": " + (pointer.empty() ? "/" : pointer) + ": " + message;
        if (errors) errors->push_back(text);
        Assets::ReportError(text);
    }

    bool String(const Json& j, const std::string& ptr, std::string& out) {
        if (!j.is_string()) {
            Error(ptr, "expected a string");
            return false;
        }
        out = j.get<std::string>();
        return true;
    }

    // All three elements are checked before `out` is written, so a failed read leaves it as it
    // was. The float check is separate because 1e300 is a valid JSON number but has no finite
    // float form.
    bool Vec3(const Json& j, const std::string& ptr, glm::vec3& out) {
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() ||
            !j[2].is_number()) {
            Error(ptr, "expected an array of 3 numbers");
            return false;
        }
        if (!FloatFits(j[0]) || !FloatFits(j[1]) || !FloatFits(j[2])) {
            Error(ptr, "a number is beyond the range of a float (about 3.4e38)");
            return false;
        }
        out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    }

    // Reads one object and, through "children", the objects below it. A bad value is reported and
    // the loop goes on with the next key, so one pass can report several faults and still keep the
    // good parts.
    void Node(const Json& j, const std::string& ptr, TemplateNode& n, int depth) {
        n.pointer = ptr;
        if (!j.is_object()) {
            Error(ptr, "expected an object");
            return;
        }
        // The root is depth 0, so objects down to depth 64 are read and the contents of one at
        // depth 65 are not.
        if (depth > 64) {
            Error(ptr, "objects nested too deep");
            return;
        }
        for (auto& [key, v] : j.items()) {
            const std::string kp = ptr + "/" + key;
            if (key == "name") {
                // The has... flags become true only if the value was read. Apply relies on them to
                // tell a value the file gave from a default when the node overrides a nested
                // template.
                n.hasName = String(v, kp, n.name);
            } else if (key == "tag") {
                n.hasTag = String(v, kp, n.tag);
            } else if (key == "layer") {
                // WholeNumberFits has to come first: 4294967297 would turn into layer 1 when
                // narrowed to an int and then pass the range check.
                if (WholeNumberFits<int>(v) && v.get<int>() >= 0 && v.get<int>() <= 31) {
                    n.layer = v.get<int>();
                    n.hasLayer = true;
                } else {
                    Error(kp, "expected a layer number from 0 to 31");
                }
            } else if (key == "active") {
                if (v.is_boolean()) {
                    n.active = v.get<bool>();
                    n.hasActive = true;
                } else {
                    Error(kp, "expected true or false");
                }
            } else if (key == "position") {
                n.hasPosition = Vec3(v, kp, n.position);
            } else if (key == "rotation") {
                n.hasRotation = Vec3(v, kp, n.euler);
                // Converted once here, so building copies a ready quaternion. After a failed read
                // `euler` still holds its earlier value, and the rotation follows from that.
                n.rotation = QuatFromEuler(n.euler);
            } else if (key == "scale") {
                n.hasScale = Vec3(v, kp, n.scale);
            } else if (key == "template") {
                if (v.is_string()) {
                    // Only the path is kept. The nested template is loaded when the node is built,
                    // so a path that leads nowhere is reported then, not while parsing.
                    n.nestedPath = v.get<std::string>();
                } else {
                    Error(kp, "expected a template path");
                }
            } else if (key == "components") {
                if (!v.is_array()) {
                    Error(kp, "expected an array");
                    continue;
                }
                for (size_t i = 0; i < v.size(); ++i) Component(v[i], kp + "/" + std::to_string(i), n);
            } else if (key == "children") {
                if (!v.is_array()) {
                    Error(kp, "expected an array");
                    continue;
                }
                for (size_t i = 0; i < v.size(); ++i) {
                    TemplateNode child;
                    // Named as well as counted: "/children/3 (Gate1)" is found in the file
                    // without counting the objects before it.
                    std::string cp = kp + "/" + std::to_string(i);
                    if (v[i].is_object()) {
                        const auto name = v[i].find("name");
                        if (name != v[i].end() && name->is_string() && !name->empty()) {
                            // Counted in bytes: a name of 41 is shown as its first 40 followed by
                            // "...". The label becomes part of `cp`, so messages about anything
                            // below this child carry it too.
                            constexpr size_t kShown = 40;
                            const std::string& text = name->get_ref<const std::string&>();
                            cp += " (" + text.substr(0, kShown) +
                                  (text.size() > kShown ? "...)" : ")");
                        }
                    }
                    // Called for a non-object as well, since Node is what reports it; the next
                    // line then keeps such an entry out of the tree.
                    Node(v[i], cp, child, depth + 1);
                    if (v[i].is_object()) n.children.push_back(std::move(child));
                }
            } else if (key == "comment" || key == "_comment") {
                // notes for designers
            } else {
                Error(kp, "unknown key \"" + key + "\"");
            }
        }
    }

    // Checks the type and the field names against the registry, so component types must be
    // registered before a template that uses them is parsed. An unknown field is dropped and the
    // rest of the component is kept. Values are not checked here.
    void Component(const Json& j, const std::string& ptr, TemplateNode& n) {
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
            Error(ptr, "a component needs a \"type\" string");
            return;
        }
        const std::string type = j["type"].get<std::string>();
        const ComponentType* ct = ComponentRegistry::Find(type);
        // An abstract type is registered without `create`, so that others can inherit its fields;
        // a template cannot name it.
        if (!ct || !ct->create) {
            Error(ptr, "unknown component \"" + type + "\"");
            return;
        }
        TemplateNode::ComponentEntry e;
        // Points into the registry, and Build follows it for each instance, so the registered type
        // must outlive the parsed template.
        e.type = ct;
        e.pointer = ptr;
        for (auto& [key, v] : j.items()) {
            if (key == "type" || key == "comment" || key == "_comment") continue;
            if (!ct->FindField(key)) {
                Error(ptr + "/" + key, "unknown field \"" + key + "\" of component \"" + type + "\"");
                continue;
            }
            // Built once here: a template such as a crowd unit is instantiated hundreds of times.
            e.fields.push_back({key, v, file + ": " + ptr + " (" + ct->name + ")." + key});
        }
        n.components.push_back(std::move(e));
    }
};

// ---- building ------------------------------------------------------------------------------

struct Builder {
    // References of the whole build, nested templates included. Each entry holds the address of a
    // Ref inside a component, so those components must stay alive and in place until ResolveFixups
    // has run.
    std::vector<FieldContext::Fixup> fixups;
    FieldContext ctx_;
    // Holds ancestors only, so two siblings may use the same template without being taken for a
    // cycle. The callers put the outermost template in before the first Build.
    std::vector<const Template*> nesting_;  // the nested templates being built, outermost first

    // Builds `n` (from file `file`) as a new object, not yet live. `base` is the root that
    // references in `file` are relative to (null: this node becomes the base).
    // With `sceneRelative` references stay relative to the scene (a scene file's own objects).
    SceneObject* Build(const TemplateNode& n, const std::string& file, SceneObject* base,
                       Scene* scene, bool sceneRelative = false) {
        SceneObject* o = nullptr;
        if (!n.nestedPath.empty()) {
            const Template* nested = Assets::LoadTemplate(n.nestedPath);
            if (!nested) {
                Assets::ReportError(file + ": " + n.pointer + ": nested template \"" +
                                    n.nestedPath + "\" not found");
                return nullptr;
            }
            // A template inside itself, however indirectly, would be built without end (and
            // twice per level if it holds itself twice).
            if (std::find(nesting_.begin(), nesting_.end(), nested) != nesting_.end()) {
                Assets::ReportError(file + ": " + n.pointer + ": nested template \"" +
                                    n.nestedPath + "\" contains itself; left out");
                return nullptr;
            }
            // The outermost template counts too: with it in the list, 31 more can nest below it
            // and the next is refused.
            if (nesting_.size() >= 32) {
                Assets::ReportError(file + ": " + n.pointer + ": templates nest too deep");
                return nullptr;
            }
            nesting_.push_back(nested);
            // The null base makes the nested root the base for its own file's references, even
            // inside a scene, because `sceneRelative` is not passed on.
            o = Build(nested->Root(), nested->Path(), nullptr, scene);
            nesting_.pop_back();
            if (!o) return nullptr;
            // Only the keys written in the outer node replace the nested root's values. The node's
            // components and children are then added to those the nested template brought.
            Apply(n, o, true);
        } else {
            o = Engine::Get().NewObject(n.name, scene);
            Apply(n, o, false);
        }
        // In a template the first object built becomes the base for everything below it. In a
        // scene the base stays null, which tells ResolveFixups to search from the scene's roots.
        if (!base && !sceneRelative) base = o;
        for (const auto& ce : n.components) {
            std::unique_ptr<Component> c = ComponentRegistry::Create(*ce.type);
            if (!c) continue;
            Component* raw = o->AttachComponent(std::move(c));
            // Set again for each component because ctx_ is shared by the recursive calls: a nested
            // template built just above may have left its own root here.
            ctx_.base = base;
            ctx_.fixups = &fixups;
            for (const auto& field : ce.fields) {
                const FieldInfo* f = ce.type->FindField(field.key);
                if (!f) continue;
                ctx_.where.assign(field.where);  // reuses the buffer
                // The result is not used: a value that cannot be read does not stop the fields
                // after it.
                f->apply(*raw, field.value, ctx_);
            }
        }
        for (const TemplateNode& ch : n.children) {
            // A child that could not be built is left out with its whole subtree; its siblings are
            // still built.
            if (SceneObject* c = Build(ch, file, base, scene, sceneRelative)) {
                c->GetTransform()->SetParent(o->GetTransform(), false);
            }
        }
        return o;
    }

    // With `overridesOnly` false every value is set, defaults included. With it true, a node that
    // gives only "name" and "position" renames and moves the nested root but leaves its tag,
    // layer, active state, rotation and scale alone.
    static void Apply(const TemplateNode& n, SceneObject* o, bool overridesOnly) {
        if (!overridesOnly || n.hasName) o->SetName(n.name);
        if (!overridesOnly || n.hasTag) o->SetTag(n.tag);
        if (!overridesOnly || n.hasLayer) o->SetLayer(n.layer);
        if (!overridesOnly || n.hasActive) o->SetActive(n.active);
        Transform* t = o->GetTransform();
        if (!overridesOnly || n.hasPosition) t->SetLocalPosition(n.position);
        if (!overridesOnly || n.hasRotation) t->SetLocalRotation(n.rotation);
        if (!overridesOnly || n.hasScale) t->SetLocalScale(n.scale);
    }

    // Runs once the whole tree exists, so a reference may point to an object that comes later in
    // the file. `scene` is used only for entries without a base.
    void ResolveFixups(Scene* scene) {
        for (auto& f : fixups) {
            SceneObject* target = nullptr;
            if (f.base) {
                if (f.path.empty() || f.path == ".") {
                    target = f.base;
                } else if (Transform* t = f.base->GetTransform()->Find(f.path)) {
                    target = t->Owner();
                }
            } else if (scene) {
                // "Gate/Door/Lock" splits at 4: "Gate" is looked up among the roots and
                // "Door/Lock" below it. Without a slash the whole path is the root's name.
                const size_t slash = f.path.find('/');
                SceneObject* root = scene->FindRoot(f.path.substr(0, slash));
                if (root && slash == std::string::npos) {
                    target = root;
                } else if (root) {
                    if (Transform* t = root->GetTransform()->Find(f.path.substr(slash + 1)))
                        target = t->Owner();
                }
            }
            // The reference keeps the value it had, and the remaining ones are still resolved.
            if (!target) {
                Assets::ReportError(f.where + ": no object at path \"" + f.path + "\"");
                continue;
            }
            // Fails when the object exists but lacks the component type the Ref asks for.
            std::string err = f.assign(target);
            if (!err.empty()) {
                Assets::ReportError(f.where + ": object \"" + f.path + "\": " + err);
            }
        }
        fixups.clear();
    }
};

}  // namespace

// Returns null only for broken JSON or a top level that is not an object. Other faults still give
// a template, so a caller that needs to know about them must look at `errors`.
std::unique_ptr<Template> Template::Parse(const std::string& path, const std::string& text,
                                          std::vector<std::string>* errors) {
    Parser p{path, errors};
    std::string error;
    auto j = ParseJson(text, &error);
    if (!j) {
        p.Error("", "broken JSON: " + error);
        return nullptr;
    }
    if (!j->is_object()) {
        p.Error("", "expected an object");
        return nullptr;
    }
    auto t = std::make_unique<Template>();
    t->path_ = path;
    // This key alone decides that the text is a scene; the other top-level keys are then not read.
    // If its value is not an array, the result is a scene without roots.
    if (j->contains("objects")) {
        t->isScene_ = true;
        const Json& objs = (*j)["objects"];
        if (!objs.is_array()) {
            p.Error("/objects", "expected an array");
            return t;
        }
        for (size_t i = 0; i < objs.size(); ++i) {
            TemplateNode n;
            p.Node(objs[i], "/objects/" + std::to_string(i), n, 0);
            if (objs[i].is_object()) t->roots_.push_back(std::move(n));
        }
        return t;
    }
    TemplateNode root;
    // The document itself is the root node. Its pointer is empty, so paths below it start as
    // "/children/0".
    p.Node(*j, "", root, 0);
    t->roots_.push_back(std::move(root));
    return t;
}

// A failed load is not remembered: the pointer stays null and the next call tries again.
const Template* TemplateRef::Get() const {
    // A template dropped from the asset cache is freed: load it again rather than keep a
    // dangling pointer.
    if (cached_ && cachedGeneration_ != Assets::CacheGeneration()) cached_ = nullptr;
    if (!cached_ && !path_.empty()) {
        cached_ = Assets::LoadTemplate(path_);
        // Taken after the load, so a generation that changed during it does not make the new
        // pointer look stale.
        cachedGeneration_ = Assets::CacheGeneration();
    }
    return cached_;
}

namespace {

// Builds the tree, resolves its references, places it, then starts its behaviours: a behaviour
// created here already sees its final parent and position.
SceneObject* Build(const Template* t, Transform* parent, const glm::vec3* position,
                   const glm::vec3* euler) {
    if (!t || t->Roots().empty()) return nullptr;
    // The parent's scene wins over the active one, so the new objects belong to the same scene as
    // their parent.
    Scene* scene = parent ? parent->Owner()->GetScene() : Engine::Get().ActiveScene();
    Builder b;
    // Entered up front so that a template naming itself is caught at the first level.
    b.nesting_.push_back(t);
    SceneObject* root = b.Build(t->Root(), t->Path(), nullptr, scene);
    if (!root) return nullptr;
    // No scene is needed: references built this way have a base, either this root or that of a
    // nested template.
    b.ResolveFixups(nullptr);
    if (parent) root->GetTransform()->SetParent(parent, false);
    // Position and rotation, when given, replace those the template set on its root; its scale is
    // kept.
    if (position) root->GetTransform()->SetPosition(*position);
    if (euler) root->GetTransform()->SetRotation(QuatFromEuler(*euler));
    Engine::Get().MakeLive(root);
    return root;
}

}  // namespace

SceneObject* Instantiate(const Template* t, Transform* parent) {
    return Build(t, parent, nullptr, nullptr);
}

// An empty path counts as no template chosen and gives null silently. Only a path that fails to
// load is reported.
SceneObject* Instantiate(const TemplateRef& t, Transform* parent) {
    const Template* tp = t.Get();
    if (!tp) {
        if (!t.Path().empty()) Assets::ReportError("cannot instantiate \"" + t.Path() + "\"");
        return nullptr;
    }
    return Instantiate(tp, parent);
}

SceneObject* Instantiate(std::string_view path, Transform* parent) {
    return Instantiate(Assets::LoadTemplate(path), parent);
}

SceneObject* Instantiate(const Template* t, const glm::vec3& position, const glm::vec3& euler,
                         Transform* parent) {
    return Build(t, parent, &position, &euler);
}

// All roots share one Builder and thus one list of references, so an object under the first root
// can refer to one under the last.
void BuildScene(const Template& t, Scene& scene) {
    Builder b;
    b.nesting_.push_back(&t);
    std::vector<SceneObject*> roots;
    for (const TemplateNode& n : t.Roots()) {
        // A root that cannot be built is skipped and the rest of the scene is still made.
        if (SceneObject* o = b.Build(n, t.Path(), nullptr, &scene, true)) roots.push_back(o);
    }
    // Must wait until the loop has ended, since a path may start at any root of the scene.
    b.ResolveFixups(&scene);
    // Every object of the scene exists before any of them is created and enabled.
    for (SceneObject* r : roots) Engine::Get().MakeLive(r);
}

}  // namespace engine
