#pragma once

// The stand-in simulator's airport file as the simulator benchmarks read it.

#include <benchmark/benchmark.h>

#include <string>

#include "corvandel-sim/SimAirportFile.h"
#include "corvandel-sim/TSimWorld.h"

namespace corvandel::bench {

// Reads the airport file into the world; false, with the benchmark skipped, when it cannot.
inline bool LoadWorld(benchmark::State& state, const std::string& path, TSimWorld& world) {
  std::string error;
  if (LoadSimWorld(path, world, error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

}  // namespace corvandel::bench
