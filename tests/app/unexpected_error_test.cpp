// A fault that escapes every check of the game (an exception out of a behaviour) ends the run as
// a failure through the normal way out instead of an abort: what was saved before it stays, a
// change it left half made is not written, and the trace is closed.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/core/behaviour.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"

namespace {

class Thrower final : public engine::Behaviour {
public:
    int frames = 0;
    void OnUpdate() override {
        if (++frames < 3) return;
        engine::Prefs::SetInt("Saved", 7);
        engine::Prefs::Save();
        engine::Prefs::SetInt("HalfDone", 1);  // set, not yet saved: the fault comes first
        throw std::runtime_error("a field of the wrong type");
    }
};

TEST(UnexpectedError, EndsTheRunAsAFailureKeepingWhatWasSavedAndClosingTheTrace) {
    engine::SceneManager::RegisterBuilder("Thrower", [](engine::Scene&) {
        engine::SceneObject::Create("Thrower")->AddComponent<Thrower>();
    });
    const std::string profile = testing_support::ProcessTempDir() + "fault_profile";
    const std::string trace = testing_support::ProcessTempDir() + "fault_trace.jsonl";
    std::string args[] = {"crowdkeep", "--headless", "--frames",  "20",  "--profile",
                          profile,     "--trace",    trace,       "--scene", "Thrower"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(crowdkeep::RunApplication(static_cast<int>(argv.size()), argv.data()), 1);

    ASSERT_TRUE(engine::Prefs::Open(profile, false));
    EXPECT_EQ(engine::Prefs::GetInt("Saved"), 7);
    EXPECT_FALSE(engine::Prefs::HasKey("HalfDone"));
    engine::Prefs::Close();
    std::ifstream in(trace);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    EXPECT_NE(last.find("\"ev\":\"quit\""), std::string::npos) << last;
}

}  // namespace
