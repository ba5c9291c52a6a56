// A fresh engine per test, with a recorder behaviour that writes the calls it gets to a log.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/assets/component_registry.h"
#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"

namespace enginetest {

// Gives every engine test a newly built engine and one shared list of strings to check call order
// against. SetUp empties the list, builds the engine and registers Recorder with its two fields.
// Recorder then appends an "id:what" entry for each call it gets, Frames drives the engine, and
// Joined hands back the entries so far and empties the list, so a check covers just what happened
// since the last read.
inline std::vector<std::string>& CallLog() {
    static std::vector<std::string> log;
    return log;
}

// Entries "A:create" and "A:enable" come back as "A:create A:enable", an empty log as "". A bare
// call is a way to drop entries a test does not care about.
inline std::string Joined() {
    std::string s;
    for (const auto& e : CallLog()) s += (s.empty() ? "" : " ") + e;
    CallLog().clear();
    return s;
}

class Recorder : public engine::Behaviour {
public:
    Recorder() = default;
    explicit Recorder(std::string i, bool lu = false) : id(std::move(i)), logUpdates(lu) {}
    std::string id = "R";
    // True for a default-built Recorder, but the constructor that takes an id sets it to false
    // unless told otherwise, which keeps per-frame entries out of the log.
    bool logUpdates = true;
    void Put(const char* what) { CallLog().push_back(id + ":" + what); }
    void OnCreate() override { Put("create"); }
    void OnEnable() override { Put("enable"); }
    void OnStart() override { Put("start"); }
    void OnUpdate() override {
        if (logUpdates) Put("update");
    }
    void OnFixedUpdate() override {
        if (logUpdates) Put("fixed");
    }
    void OnLateUpdate() override {
        if (logUpdates) Put("late");
    }
    void OnDisable() override { Put("disable"); }
    void OnDestroy() override { Put("destroy"); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetQuiet(true);
        CallLog().clear();
        engine_ = std::make_unique<engine::Engine>();
        engine::ComponentRegistry::Register<Recorder>("Recorder")
            .Field("id", &Recorder::id)
            .Field("logUpdates", &Recorder::logUpdates);
        engine::Assets::TakeErrors();
    }
    void TearDown() override {
        engine_.reset();
        // Scale and fixed step are set through static calls rather than on engine_, so they are
        // put back here by hand.
        engine::Time::SetScale(1.0f);
        engine::Time::SetFixedStep(engine::Time::kDefaultFixedStep);
        engine::log::SetQuiet(false);
    }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) engine_->Frame(dt);
    }
    Recorder* MakeRecorder(const std::string& id, engine::Transform* parent = nullptr,
                           bool logUpdates = false) {
        auto* o = engine::SceneObject::Create(id, parent);
        return o->AddComponent<Recorder>(id, logUpdates);
    }
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace enginetest
