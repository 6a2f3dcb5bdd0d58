#pragma once

#include <cstdint>

namespace corvandel {

// The simulator's random source: a small generator (splitmix64) whose sequence depends on the seed
// alone, on every platform and standard library, so that a seed repeats a run.
class TSimRandom {
 public:
  explicit TSimRandom(std::uint64_t seed = 1) : State(seed) {}

  std::uint64_t Next();
  // Whole number in [low, high]; low when high < low.
  int Uniform(int low, int high);
  // Real number in [low, high).
  double Real(double low, double high);
  // True with the given probability.
  bool Chance(double probability);

 private:
  std::uint64_t State;
};

}  // namespace corvandel
