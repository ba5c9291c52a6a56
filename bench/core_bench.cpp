// Engine core costs: per-frame dispatch, routine resumption, template instantiation.
#include <benchmark/benchmark.h>

#include "engine/assets/component_registry.h"
#include "engine/assets/template.h"
#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

using namespace engine;

namespace {

struct Spinner : Behaviour {
    float angle = 0.0f;
    // A single float addition keeps the body tiny, so the frame's time is mostly the cost of
    // reaching 10 000 overrides.
    void OnUpdate() override { angle += 1.0f; }
};

// One frame with 10 000 behaviours that each do a trivial per-frame update.
void BM_FrameDispatch10k(benchmark::State& state) {
    Engine e;
    for (int i = 0; i < 10000; ++i) SceneObject::Create("S")->AddComponent<Spinner>();
    e.Frame(1.0f / 60);  // first frames
    for (auto _ : state) e.Frame(1.0f / 60);
    // Counting one item per behaviour per frame makes the items rate a per-update figure: 100
    // timed frames count as 1 000 000 items.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameDispatch10k)->Unit(benchmark::kMicrosecond);

struct Waiter : Behaviour {
    int n = 0;
    Routine Loop() {
        for (;;) {
            // The endless loop suspends here on every pass, so a routine never finishes and each
            // resumption does one increment before it waits again.
            co_await NextFrame{};
            ++n;
        }
    }
    void OnStart() override { StartRoutine(Loop()); }
};

// One frame in which 10 000 routines are each resumed once.
void BM_RoutineResume10k(benchmark::State& state) {
    Engine e;
    for (int i = 0; i < 10000; ++i) SceneObject::Create("W")->AddComponent<Waiter>();
    e.Frame(1.0f / 60);
    e.Frame(1.0f / 60);
    for (auto _ : state) e.Frame(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RoutineResume10k)->Unit(benchmark::kMicrosecond);

struct Part : Behaviour {
    Ref<SceneObject> buddy;
    float speed = 1.0f;
    int hp = 3;
};

// Instantiating (and destroying) a 20-object tree with a behaviour and a reference on each.
void BM_InstantiateTemplate20(benchmark::State& state) {
    log::SetQuiet(true);
    Engine e;
    // The registered type and field names must match the keys in the JSON text built below.
    ComponentRegistry::Register<Part>("Part")
        .Field("buddy", &Part::buddy)
        .Field("speed", &Part::speed)
        .Field("hp", &Part::hp);
    std::string text = R"({"name":"Root","components":[{"type":"Part","speed":2}],"children":[)";
    // The root plus 19 children makes 20 objects. The comma is left out only for i = 0, which
    // keeps the array valid, and every child's buddy names C0, even C0's own.
    for (int i = 0; i < 19; ++i) {
        text += std::string(i ? "," : "") + R"({"name":"C)" + std::to_string(i) +
                R"(","position":[1,2,3],"components":[{"type":"Part","buddy":"C0","hp":5}]})";
    }
    text += "]}";
    // Parsing happens once, outside the timed loop, and t must outlive the loop because each pass
    // instantiates from its raw pointer.
    auto t = Template::Parse("bench", text);
    for (auto _ : state) {
        SceneObject* o = Instantiate(t.get());
        benchmark::DoNotOptimize(o);
        // Destroying the tree within the pass stops live objects piling up across iterations.
        e.DestroyImmediate(o);
    }
}
BENCHMARK(BM_InstantiateTemplate20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
