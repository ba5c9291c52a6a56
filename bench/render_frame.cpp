// Frame CPU cost of a full crowd: 600 animated units (8 parts each) running, plus the draw lists
// the renderer would be handed (instanced batches, shadows, labels). No GL: this is the part of a
// frame that runs on the game's thread before the GPU gets it. Also counts heap allocations per
// steady frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/anim/demo_crowd.h"
#include "engine/assets/engine_components.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/draw_list_2d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_frame.h"
#include "engine/render/text_label.h"
#include "alloc_counter.h"

namespace {

using namespace engine;

struct CrowdScene {
    Engine engine;
    RenderFrame frame;
    DemoCrowd* crowd = nullptr;

    explicit CrowdScene(int units) {
        log::SetQuiet(true);
        RegisterEngineComponents();
        SceneObject* cam = SceneObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->GetTransform()->SetPosition({0, 15, -4});
        cam->GetTransform()->SetLocalEulerAngles({35, 0, 0});
        cam->AddComponent<Camera>();
        SceneObject::Create("Sun")->AddComponent<DirectionalLight>();
        SceneObject* track = SceneObject::Create("Track");
        track->GetTransform()->SetPosition({0, -0.1f, 100});
        track->GetTransform()->SetLocalScale({17, 0.2f, 240});
        auto* r = track->AddComponent<MeshRenderer>();
        r->mesh = Meshes::Get("box");
        r->material = Materials::Load("Materials/Track");
        SceneObject* label = SceneObject::Create("CrowdLabel");
        label->AddComponent<TextLabel>();
        SceneObject* c = SceneObject::Create("Crowd");
        c->GetTransform()->SetPosition({0, 0, 12});
        crowd = c->AddComponent<DemoCrowd>();
        crowd->unit = "Rigs/Unit";
        crowd->count = units;
        crowd->spacing = 0.3f;
        crowd->speed = 2.0f;
        crowd->startZ = 12;
        crowd->endZ = 20;
        crowd->label = label->GetComponent<TextLabel>();
        engine.AddHook(Phase::Draw, [this] { BuildRenderFrame(frame, 540, 960); });
        for (int i = 0; i < 10; ++i) engine.Frame(1.0f / 60.0f);  // spawn, then settle buffers
    }
};

void BM_FrameWithCrowd(benchmark::State& state) {
    CrowdScene scene(static_cast<int>(state.range(0)));
    long allocs = 0;
    for (auto _ : state) {
        const long before = bench::AllocationCount();
        scene.engine.Frame(1.0f / 60.0f);
        allocs += bench::AllocationCount() - before;
    }
    state.counters["units"] = scene.crowd->Spawned();
    state.counters["draw_calls"] = scene.frame.DrawCalls();
    state.counters["instances"] = static_cast<double>(scene.frame.instances.size());
    state.counters["shadows"] = static_cast<double>(scene.frame.shadows.size());
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameWithCrowd)->Arg(600)->Arg(300)->Arg(0)->Unit(benchmark::kMicrosecond);

// The draw-list building alone (the renderer's CPU share of a frame).
void BM_BuildRenderFrame(benchmark::State& state) {
    CrowdScene scene(600);
    for (auto _ : state) {
        BuildRenderFrame(scene.frame, 540, 960);
        benchmark::DoNotOptimize(scene.frame.instances.data());
    }
    state.counters["draw_calls"] = scene.frame.DrawCalls();
}
BENCHMARK(BM_BuildRenderFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
