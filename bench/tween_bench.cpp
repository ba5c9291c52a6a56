// Tween and timer costs per frame, and heap allocations per frame in steady state (which must
// be 0: a steady frame allocates nothing). Each benchmark reports "allocs/frame".
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/timer.h"
#include "engine/core/timer_manager.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_system.h"
#include "engine/tween/tweens.h"
#include "alloc_counter.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Runs `state` over frames, after `warm` warm-up frames, and reports allocations per frame.
template <class F>
void RunFrames(benchmark::State& state, Engine& e, int warm, F&& frame) {
    for (int i = 0; i < warm; ++i) frame();
    const long long before = bench::AllocationCount();
    for (auto _ : state) frame();
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations()));
    (void)e;
}

// 2000 live tweens of mixed kinds, looping for ever, through whole engine frames.
void BM_Frame2000Tweens(benchmark::State& state) {
    log::SetQuiet(true);
    Engine e;
    TweenSystem tweens;
    float values[500] = {};
    for (int i = 0; i < 2000; ++i) {
        Transform* t = SceneObject::Create("T")->GetTransform();
        switch (i % 4) {
            case 0: Tweens::LocalMove(t, {1, 2, 3}, 0.7f).SetLoops(-1, LoopType::Yoyo); break;
            case 1: Tweens::Scale(t, 2.0f, 0.9f).SetLoops(-1, LoopType::Restart).SetEase(Ease::OutBack); break;
            case 2: Tweens::Rotate(t, {0, 90, 0}, 1.1f).SetLoops(-1, LoopType::Yoyo); break;
            case 3: {
                float* v = &values[i / 4];
                Tweens::Float(0, 1, 0.5f, [v](float x) { *v = x; }).SetLoops(-1, LoopType::Yoyo)
                    .OnUpdate([] {});
                break;
            }
        }
    }
    RunFrames(state, e, 120, [&] { e.Frame(kFrame); });
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Frame2000Tweens)->Unit(benchmark::kMicrosecond);

// The tween pass alone, 2000 position tweens.
void BM_Update2000Tweens(benchmark::State& state) {
    Engine e;
    TweenSystem tweens;
    for (int i = 0; i < 2000; ++i) {
        Tweens::LocalMove(SceneObject::Create("T")->GetTransform(), {5, 0, 0}, 1.0f)
            .SetLoops(-1, LoopType::Yoyo);
    }
    e.Frame(kFrame);
    e.Frame(kFrame);
    RunFrames(state, e, 0, [&] { tweens.Update(); });
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Update2000Tweens)->Unit(benchmark::kMicrosecond);

// 500 looping sequences of three steps and a callback (2000 nested tweens and callbacks).
void BM_Frame500Sequences(benchmark::State& state) {
    Engine e;
    TweenSystem tweens;
    int calls = 0;
    for (int i = 0; i < 500; ++i) {
        Transform* t = SceneObject::Create("S")->GetTransform();
        Sequence s = Tweens::NewSequence();
        s.Append(Tweens::Scale(t, 0.5f, 0.1f))
            .Append(Tweens::Scale(t, 1.2f, 0.5f))
            .Append(Tweens::Scale(t, 1.0f, 0.2f))
            .AppendCallback([&calls] { ++calls; })
            .SetLoops(-1);
    }
    RunFrames(state, e, 120, [&] { e.Frame(kFrame); });
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_Frame500Sequences)->Unit(benchmark::kMicrosecond);

// 2000 position shakes restarted whenever they end (a shake draws its legs as it goes).
void BM_Frame2000Shakes(benchmark::State& state) {
    Engine e;
    TweenSystem tweens;
    for (int i = 0; i < 2000; ++i) {
        Tweens::ShakePosition(SceneObject::Create("C")->GetTransform(), 1.0f, 0.1f, 10)
            .SetLoops(-1);
    }
    RunFrames(state, e, 120, [&] { e.Frame(kFrame); });
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Frame2000Shakes)->Unit(benchmark::kMicrosecond);

// Churn: 100 short tweens made and finished every frame (pooled slots; small callbacks).
void BM_FrameChurn100(benchmark::State& state) {
    Engine e;
    TweenSystem tweens;
    std::vector<Transform*> ts;
    for (int i = 0; i < 100; ++i) ts.push_back(SceneObject::Create("U")->GetTransform());
    int done = 0;
    auto frame = [&] {
        for (Transform* t : ts) {
            Tweens::Scale(t, 1.1f, 0.01f).OnComplete([&done] { ++done; });
        }
        e.Frame(kFrame);
    };
    RunFrames(state, e, 10, frame);
    benchmark::DoNotOptimize(done);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FrameChurn100)->Unit(benchmark::kMicrosecond);

// 2000 looping timers with per-frame calls.
void BM_Frame2000Timers(benchmark::State& state) {
    Engine e;
    TimerManager timers;
    int rounds = 0;
    float last = 0.0f;
    std::vector<Timer> keep;
    for (int i = 0; i < 2000; ++i) {
        keep.push_back(Timer::Register(0.1f + 0.001f * static_cast<float>(i % 100),
                                       [&rounds] { ++rounds; }, [&last](float x) { last = x; },
                                       true));
    }
    RunFrames(state, e, 120, [&] { e.Frame(kFrame); });
    benchmark::DoNotOptimize(rounds);
    benchmark::DoNotOptimize(last);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Frame2000Timers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
