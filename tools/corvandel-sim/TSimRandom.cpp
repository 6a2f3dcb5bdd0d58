/*
 * A seeded 64-bit generator whose Next output feeds whole-number, real and yes/no draws, so a run
 * depends only on the seed and the order of calls.
 */
#include "corvandel-sim/TSimRandom.h"

namespace corvandel {

std::uint64_t TSimRandom::Next() {
  std::uint64_t z = (State += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int TSimRandom::Uniform(int low, int high) {
  if (high <= low) return low;
  // The span is computed in 64 bits, so even the full int range gives 2^32 without overflow;
  // Uniform(0, 35) takes Next() % 36.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
  return static_cast<int>(low + static_cast<std::int64_t>(Next() % span));
}

double TSimRandom::Real(double low, double high) {
  // The top 53 bits, scaled by 2^-53, give a value in [0, 1).
  const double unit = static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
  return low + (high - low) * unit;
}

bool TSimRandom::Chance(double probability) {
  return Real(0.0, 1.0) < probability;
}

}  // namespace corvandel
