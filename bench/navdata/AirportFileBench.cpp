#include "navdata/TAirportFile.h"
#include "navdata/WorldFile.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace corvandel {
namespace {

const std::string& World() {
  static const std::string world = bench::ReadWorldFile();
  return world;
}

// From the bytes in memory to every airport built; freeing the airports is not counted.
void Load(benchmark::State& state, const std::string& text, TNavaidSearch search) {
  std::size_t airports = 0;
  std::size_t copies = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<TAirport>> built;
    TAirportFile file;
    file.Parse(text);
    file.BuildAirports(built, {}, search);
    file.Close();
    state.PauseTiming();
    airports = built.size();
    copies = 0;
    for (const auto& airport : built)
      copies += airport->VORs.size() + airport->DMEs.size() + airport->NDBs.size();
    built.clear();
    state.ResumeTiming();
  }
  state.counters["airports"] = static_cast<double>(airports);
  state.counters["beacon_copies"] = static_cast<double>(copies);
}

void BM_LoadWorld_Indexed(benchmark::State& state) {
  Load(state, World(), TNavaidSearch::Indexed);
}
BENCHMARK(BM_LoadWorld_Indexed)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// Only the reader's part: the document parsed, nothing built.
void BM_ParseWorld(benchmark::State& state) {
  for (auto _ : state) {
    TAirportFile file;
    file.Parse(World());
    benchmark::DoNotOptimize(file.AirportCount());
  }
}
BENCHMARK(BM_ParseWorld)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Every airport reading all beacons anew, on the first so many airports (the whole file takes
// minutes), against the indexed search on the same slice.
void BM_LoadSlice_EveryAirport(benchmark::State& state) {
  static const std::string slice = bench::FirstAirports(World(), 1000);
  Load(state, slice, TNavaidSearch::EveryAirport);
}
BENCHMARK(BM_LoadSlice_EveryAirport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_LoadSlice_Indexed(benchmark::State& state) {
  static const std::string slice = bench::FirstAirports(World(), 1000);
  Load(state, slice, TNavaidSearch::Indexed);
}
BENCHMARK(BM_LoadSlice_Indexed)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
