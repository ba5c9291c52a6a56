// engine/ui — click handlers written in data: a button's "onClick" in a scene or template names
// the object and the method to call, the way a designer wires a panel without code:
//   "onClick": [ { "target": "Canvas/ResultUI", "method": "ResultUI.Next" },
//                { "target": "Canvas/Upgrade", "method": "UpgradePanel.UpgradeBtnOnClick", "arg": 2 } ]
// Methods are registered once at start-up under "Type.Method":
//   UiActions::Register("ResultUI.Next", &ResultUI::Next);
//   UiActions::Register("UpgradePanel.UpgradeBtnOnClick", &UpgradePanel::UpgradeBtnOnClick);
// The call finds the component of that type on the target object when it runs; a target that has
// gone or lacks the component logs an error and calls nothing. Without "arg" a method with one
// parameter gets the event's own value (a slider's value). An unknown method name is an error of
// the file that names it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

struct UiCall {
    Ref<SceneObject> target;
    std::string method;  // "Type.Method"
    Json arg;            // null: none (or the event's value)
};

class UiActions {
public:
    using Fn = std::function<bool(SceneObject& target, const Json& arg, std::string& error)>;

    template <class T>
    static void Register(const std::string& name, void (T::*method)()) {
        Table()[name] = [method](SceneObject& target, const Json&, std::string& error) {
            T* c = target.GetComponent<T>();
            if (!c) return NoComponent(target, error);
            (c->*method)();
            return true;
        };
    }
    template <class T, class A>
    static void Register(const std::string& name, void (T::*method)(A)) {
        Table()[name] = [method](SceneObject& target, const Json& arg, std::string& error) {
            T* c = target.GetComponent<T>();
            if (!c) return NoComponent(target, error);
            std::decay_t<A> value{};
            try {
                if (!arg.is_null()) value = arg.get<std::decay_t<A>>();
            } catch (const std::exception& e) {
                error = std::string("bad argument: ") + e.what();
                return false;
            }
            (c->*method)(value);
            return true;
        };
    }
    static bool Exists(std::string_view name) { return Table().find(std::string(name)) != Table().end(); }

    // Runs one call; `value` stands in for a missing "arg". Errors are logged.
    static bool Invoke(const UiCall& call, const Json& value = nullptr) {
        auto it = Table().find(call.method);
        if (it == Table().end()) {
            log::Error("interface action \"{}\" is not registered", call.method);
            return false;
        }
        SceneObject* target = call.target.Get();
        if (!target) {
            log::Error("interface action \"{}\": its target object is gone", call.method);
            return false;
        }
        std::string error;
        if (!it->second(*target, call.arg.is_null() ? value : call.arg, error)) {
            log::Error("interface action \"{}\" on \"{}\": {}", call.method, target->Name(), error);
            return false;
        }
        return true;
    }

private:
    static bool NoComponent(SceneObject& target, std::string& error) {
        error = "the object \"" + target.Name() + "\" has no such component";
        return false;
    }
    static std::map<std::string, Fn, std::less<>>& Table() {
        static std::map<std::string, Fn, std::less<>> t;
        return t;
    }
};

template <>
struct FieldCodec<UiCall> {
    static bool Read(const Json& j, UiCall& out, FieldContext& ctx) {
        if (!j.is_object()) {
            ctx.Error("expected {\"target\": path, \"method\": \"Type.Method\", \"arg\": value}");
            return false;
        }
        auto m = j.find("method");
        if (m == j.end() || !m->is_string()) {
            ctx.Error("\"method\" is missing");
            return false;
        }
        out.method = m->get<std::string>();
        if (!UiActions::Exists(out.method)) {
            ctx.Error("unknown interface action \"" + out.method + "\"");
            return false;
        }
        auto a = j.find("arg");
        out.arg = a == j.end() ? Json(nullptr) : *a;
        auto t = j.find("target");
        if (t == j.end()) {
            ctx.Error("\"target\" is missing");
            return false;
        }
        return FieldCodec<Ref<SceneObject>>::Read(*t, out.target, ctx);
    }
};

}  // namespace engine
