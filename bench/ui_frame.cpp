// The interface's share of a frame: layout, overlay fill and pointer queries over a busy screen
// (a HUD, a result panel and a shop grid: ~200 elements), with the heap allocations a steady
// frame makes counted (the target is none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/render/draw_list_2d.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "alloc_counter.h"

namespace {

// Creates a child of `parent` with the given offset and size, and returns it so the caller can
// hang components or further children on it. `parent` is dereferenced, so it must not be null.
engine::SceneObject* Element(engine::SceneObject* parent, glm::vec2 at, glm::vec2 size) {
    auto* o = engine::SceneObject::Create("E", parent->GetTransform());
    auto* r = engine::RectTransform::Of(o);
    r->sizeDelta = size;
    r->SetAnchoredPositionField(at);
    return o;
}

// Builds the whole test screen in its constructor: 199 objects counting the canvas, 180 of them
// from the shop grid's 60 items. Each benchmark makes its own, outside its timed loop.
struct Screen {
    std::unique_ptr<engine::Engine> engine;
    Screen() {
        engine::log::SetQuiet(true);
        engine::Screen::SetSize(540, 960);
        // The engine is made in the constructor body, after the log is quietened and the screen
        // size set, and before the first scene object is created.
        engine = std::make_unique<engine::Engine>();
        auto* canvas = engine::SceneObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        // HUD
        auto* money = Element(canvas, {300, 860}, {360, 110});
        money->AddComponent<engine::UiImage>()->cornerRadius = 40;
        Element(money, {-120, 0}, {90, 90})->AddComponent<engine::UiImage>()->sprite = "UI/coin.png";
        Element(money, {40, 0}, {200, 90})->AddComponent<engine::Text>()->text = "12.5K";
        Element(canvas, {0, 700}, {400, 80})->AddComponent<engine::Text>()->text = "Level 12";
        auto* bar = Element(canvas, {0, 620}, {700, 40});
        bar->AddComponent<engine::UiImage>();
        auto* fill = Element(bar, {0, 0}, {700, 40})->AddComponent<engine::UiImage>();
        fill->fillMethod = engine::FillMethod::Horizontal;
        fill->fillAmount = 0.6f;
        // Result panel with a wheel and buttons, half faded.
        auto* panel = Element(canvas, {0, 0}, {900, 1000});
        panel->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
        panel->AddComponent<engine::UiImage>()->cornerRadius = 60;
        for (int i = 0; i < 5; ++i) {
            // With `i` from 0 to 4 the x offsets run from -300 to 300, and the labels read x2 to
            // x6.
            auto* b = Element(panel, {-300.0f + 150.0f * i, -350}, {140, 100});
            b->AddComponent<engine::UiImage>();
            b->AddComponent<engine::Button>();
            std::string label = "x";
            label += std::to_string(i + 2);
            Element(b, {0, 0}, {140, 100})->AddComponent<engine::Text>()->text = label;
        }
        // Shop grid: 6 × 10 items of icon, price and lock.
        auto* grid = Element(canvas, {0, -200}, {1000, 1200});
        for (int i = 0; i < 60; ++i) {
            // The remainder picks the column and the integer division the row: item 13 is column
            // 1, row 2, so it sits at (-240, 280). Steps of 160 and 110 leave 10 units between 150
            // by 100 items.
            auto* item = Element(grid, {-400.0f + 160.0f * (i % 6), 500.0f - 110.0f * (i / 6)}, {150, 100});
            item->AddComponent<engine::UiImage>()->cornerRadius = 16;
            item->AddComponent<engine::Button>();
            Element(item, {0, 10}, {60, 60})->AddComponent<engine::UiImage>()->sprite = "UI/star.png";
            Element(item, {0, -35}, {140, 30})->AddComponent<engine::Text>()->text = "500";
        }
        // One frame here means a benchmark that never calls Frame() itself still queries a screen
        // that has been laid out.
        Frame();
    }
    void Frame() {
        engine::Ui::LayoutAll();
        engine::Ui::Fill(engine::OverlayDrawList());
    }
};

void BM_LayoutAndFill(benchmark::State& state) {
    Screen s;
    s.Frame();
    // Read after two full frames, so what building the screen and those first frames allocate
    // stays out of the figure.
    const long before = bench::AllocationCount();
    for (auto _ : state) {
        s.Frame();
        // Reading the result through DoNotOptimize keeps the compiler from dropping it as unused.
        benchmark::DoNotOptimize(engine::OverlayDrawList().used);
    }
    state.counters["commands"] = static_cast<double>(engine::OverlayDrawList().used);
    state.counters["allocs/frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LayoutAndFill);

void BM_PointerOverUi(benchmark::State& state) {
    Screen s;
    const long before = bench::AllocationCount();
    float x = 0;
    for (auto _ : state) {
        // Sweeps x in steps of 7 at a fixed height: the first query is at 7, and after 546 it
        // wraps to 0, so successive queries hit different spots.
        x = x > 540 ? 0 : x + 7;
        benchmark::DoNotOptimize(engine::EventSystem::IsPointerOverUI({x, 300}));
    }
    state.counters["allocs/query"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PointerOverUi);

}  // namespace

BENCHMARK_MAIN();
