// Crowd costs: the place search in a full crowd, the frame in which a x5 gate takes 60 units to
// 300 (and the frames whose clones arrive), a steady frame of a running crowd of 300, and a whole
// level simulated headless (game seconds per wall second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "common/object_pool_manager.h"
#include "crowd/crowd_formation.h"
#include "crowd/player_group_control.h"
#include "crowd/role_control.h"
#include "data/g.h"
#include "engine/assets/assets.h"
#include "engine/assets/engine_components.h"
#include "engine/assets/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/timer_manager.h"
#include "engine/physics/physics.h"
#include "engine/platform/input.h"
#include "engine/prefs/prefs.h"
#include "engine/tween/tween_system.h"
#include "game/game_manager.h"
#include "game/level_control.h"
#include "game/register_game.h"

#include "alloc_counter.h"


using namespace game;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A place search among 300 members spread over a full disc (every ring place taken, so the
// search walks all rings and directions before it falls back).
void BM_PlaceSearch300(benchmark::State& state) {
    CrowdFormation f;
    f.InitSinCosValue(15);
    f.UpdateRangeShow(300);
    engine::Random::Seed(1);
    std::vector<glm::vec3> members;
    for (int i = 0; i < 300; ++i) {
        const glm::vec2 p = engine::Random::InsideUnitCircle() * f.currentRange;
        members.emplace_back(p.x, 0.0f, p.y);
    }
    const glm::vec3 centre(0.0f, 0.11f, 0.0f);
    for (auto _ : state) {
        f.fullCount = 0;
        benchmark::DoNotOptimize(f.RandomRaduisPosition(centre, 0.8f, 5, 15, true, members));
    }
}
BENCHMARK(BM_PlaceSearch300)->Unit(benchmark::kMicrosecond);

// The application's systems, the unit pool, and one level with its crowd.
struct World {
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    std::unique_ptr<engine::Physics> physics = std::make_unique<engine::Physics>();
    std::unique_ptr<engine::TimerManager> timers = std::make_unique<engine::TimerManager>();
    std::unique_ptr<engine::TweenSystem> tweens = std::make_unique<engine::TweenSystem>();

    World() {
        // Every world plays the same: a bench's figures must not depend on what ran before it.
        engine::Random::Seed(1);
        engine::log::SetQuiet(true);
        engine::Screen::SetDrawn(false);  // as in a headless run
        engine::Screen::SetSize(540, 960);
        engine::RegisterEngineComponents();
        RegisterGameComponents();
        engine::Input::Install();
        ApplyLayerCollisions();
    }
    ~World() {
        ObjectPoolManager::instance().Destroy();
        tweens.reset();
        timers.reset();
        physics.reset();
        engine.reset();
        engine::Prefs::DeleteAll();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(kFrame);
    }
    // An empty scene with the pool and Map1's level, its crowd at `start` units.
    PlayerGroupControl* Level(int start) {
        engine::SceneManager::RegisterBuilder("Bench", [](engine::Scene&) {});
        engine::SceneManager::LoadScene("Bench");
        Frames(1);
        auto* pool =
            ObjectPoolManager::instance().CreateObjectPool<RolePool>(std::string(G::ROLEPOOL));
        pool->templateObject = engine::TemplateRef("RolePrefabs/Role");
        pool->ResetMaxCount(300);
        G::dc.gd.upgradeData.upgradeCountLevels = {{1, start, 0}};
        G::dc.gd.upgradeData.upgradeAttackLevels = {{1, 1.0f, 0}};
        engine::SceneObject* level = engine::Instantiate(std::string_view("Level/Map1"));
        Frames(2);
        return level->GetComponentInChildren<PlayerGroupControl>();
    }
};

// A x5 gate on 60 units: it plans 240 clones and starts 60 clone routines; all 240 arrive within
// 13 frames (0.2 s, 60 per wave). Argument: the frames timed from the gate on — 1 is the gate's
// own frame, 13 the frames until the crowd is full.
void BM_GateX5On60(benchmark::State& state) {
    const int timed = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<World>();
        PlayerGroupControl* crowd = w->Level(60);
        state.ResumeTiming();
        crowd->MultipleGroup(5);
        w->Frames(timed);
        state.PauseTiming();
        w->Frames(std::max(0, 21 - timed));
        if (crowd->GetGroupCount() != 300) state.SkipWithError("the gate did not fill the crowd");
        w.reset();  // tearing the level down is not part of the gate
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GateX5On60)->ArgName("frames")->Arg(1)->Arg(13)->Unit(benchmark::kMillisecond)->Iterations(5);

// One steady frame of a crowd of 300 running down a clear track (the level's gates, pickups,
// traps, drops and neutral groups taken away), with the heap allocations it makes. The iterations
// are fixed so that every timed frame is one of the run: the finish marker is 13 s away.
void BM_RunningCrowd300Frame(benchmark::State& state) {
    World w;
    PlayerGroupControl* crowd = w.Level(300);
    engine::Transform* level = crowd->control->GetTransform();
    for (engine::Transform* c : std::vector<engine::Transform*>(level->Children())) {
        const std::string& n = c->Owner()->Name();
        for (const char* kind : {"Gate", "Weapon", "SpeedPad", "Trap", "Drop", "Neutral"}) {
            if (n.rfind(kind, 0) == 0) engine::Destroy(c->Owner());
        }
    }
    crowd->TouchStart();
    w.Frames(60);
    long long frames = 0;
    const long long a0 = bench::AllocationCount();
    for (auto _ : state) {
        w.Frames(1);
        ++frames;
    }
    if (!crowd->isMove) state.SkipWithError("the crowd stopped before the last timed frame");
    state.counters["visible"] = crowd->GetGroupCount();
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - a0) / static_cast<double>(frames);
}
BENCHMARK(BM_RunningCrowd300Frame)->Unit(benchmark::kMicrosecond)->Iterations(600);
// One new unit made from its template (what the pool does while it is still filling, at the first
// big gates of a level): the object tree, its components and fields, made live.
void BM_InstantiateUnit(benchmark::State& state) {
    World w;
    w.Level(1);
    std::vector<engine::SceneObject*> made;
    for (auto _ : state) {
        made.push_back(engine::Instantiate(std::string_view("RolePrefabs/Role")));
        if (made.size() == 100) {
            state.PauseTiming();
            for (engine::SceneObject* o : made) engine::Destroy(o);
            made.clear();
            w.Frames(1);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_InstantiateUnit)->Unit(benchmark::kMicrosecond);

// A whole level (levels 1 to 12 play maps 1 to 12) through the play scene as the game runs it headless: the start-up scene hands
// over, one press starts the crowd, the crowd runs to the finish marker. Reports game seconds
// per wall second (the real-time factor).
void BM_WholeLevelHeadless(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    double gameSeconds = 0.0, wallSeconds = 0.0;
    for (auto _ : state) {
        World w;
        engine::Prefs::SetInt("Level", level);
        engine::SceneManager::LoadBuildList();
        engine::SceneManager::LoadScene("PlayScene");
        w.Frames(2);
        engine::Input::QueueTouch(engine::TouchEventType::Down, 0, {270, 700});
        const auto t0 = std::chrono::steady_clock::now();
        int frames = 0, peak = 0;
        GameManager* gm = GameManager::instance;
        PlayerGroupControl* crowd = gm ? gm->playerGroup.Get() : nullptr;
        while (frames < 60 * 60) {
            w.engine->Frame(kFrame);
            ++frames;
            if (crowd) peak = std::max(peak, crowd->GetGroupCount());
            if (crowd && frames > 10 && !crowd->isMove) break;  // the finish (or a lost crowd)
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gameSeconds += frames * kFrame;
        wallSeconds += wall;
        state.counters["game_s"] = frames * kFrame;
        state.counters["peak_visible"] = peak;
        state.counters["visible_end"] = crowd ? crowd->GetGroupCount() : 0;
        state.counters["hidden_end"] = crowd ? crowd->currentHideRoles : 0;
        engine::Input::Reset();
    }
    state.counters["x_realtime"] = wallSeconds > 0.0 ? gameSeconds / wallSeconds : 0.0;
}
BENCHMARK(BM_WholeLevelHeadless)->DenseRange(1, 12)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
