// The cost of reading the shipped configuration, paid once per load of the play scene.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include "data/data_manager.h"

static void BM_ReadShippedGameData(benchmark::State& state) {
    auto text =
        game::DataManager::ReadTextFile(game::DataManager::DefaultGameDataPath(), "game_data");
    if (!text) {
        state.SkipWithError("assets/game_data.json not readable");
        return;
    }
    for (auto _ : state) {
        auto gd = game::DataManager::GetInstance().ReadGameData(*text);
        benchmark::DoNotOptimize(gd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->size()));
}
BENCHMARK(BM_ReadShippedGameData)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
