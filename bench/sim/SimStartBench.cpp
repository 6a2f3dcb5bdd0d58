// What the stand-in simulator does before it prints "ready": reading the airport file, and starting
// the simulation on it (weather for every station, 150 aircraft flown through their 30-minute
// warm-up, seed 1, busy airport EDDN). On the world file (13,821 airports) the goal is ready within
// 1 s; the sample file (argument 0) is shown beside the world file (argument 1).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/SimWorld.h"
#include "corvandel-sim/TSimulator.h"
#include "navdata/WorldFile.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TSimEventLog.h"

namespace corvandel {
namespace {

// The world file unpacked once into a file of its own, as the program reads it.
const std::string& WorldPath() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / "corvandel-sim-bench-world.xml").string();
    std::ofstream(file, std::ios::binary) << bench::ReadWorldFile();
    return file;
  }();
  return path;
}

std::string FilePath(const benchmark::State& state) {
  return state.range(0) == 0 ? std::string(CORVANDEL_SAMPLE_AIRPORTS) : WorldPath();
}

// What the program does between reading the file and "ready" (less the socket).
void StartSimulator(const TSimWorld& world) {
  TModuleEmulator emulator;
  TSimEventLog log(nullptr);
  TSimSettings settings;
  settings.Seed = 1;
  TSimulator simulator(emulator, world, *world.FindAirport("EDDN"), settings, log);
  simulator.Start();
  benchmark::DoNotOptimize(simulator.Model().Aircraft().data());
}

void BM_SimLoadAirportFile(benchmark::State& state) {
  const std::string path = FilePath(state);
  std::size_t airports = 0;
  for (auto _ : state) {
    TSimWorld world;
    if (!bench::LoadWorld(state, path, world)) return;
    airports = world.Airports.size();
  }
  state.SetLabel(std::to_string(airports) + " airports");
}
BENCHMARK(BM_SimLoadAirportFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SimStart(benchmark::State& state) {
  TSimWorld world;
  if (!bench::LoadWorld(state, FilePath(state), world)) return;
  for (auto _ : state)
    StartSimulator(world);
  state.SetLabel(std::to_string(world.Airports.size()) + " airports");
}
BENCHMARK(BM_SimStart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both: the time to "ready".
void BM_SimReady(benchmark::State& state) {
  const std::string path = FilePath(state);
  for (auto _ : state) {
    TSimWorld world;
    if (!bench::LoadWorld(state, path, world)) return;
    StartSimulator(world);
  }
}
BENCHMARK(BM_SimReady)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
