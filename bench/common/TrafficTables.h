#pragma once

// The traffic poll's big batch, as the benchmarks send it: every entry and supplement of both AI
// traffic tables, 384 reads, in one exchange.

#include <array>
#include <cstdint>

#include "simlink/FSOffsets.h"
#include "simlink/TFSUIPC.h"

namespace corvandel {

struct TrafficBuffers {
  std::array<std::array<std::uint8_t, 40>, 200> Entries{};
  std::array<std::array<std::uint8_t, 20>, 200> Supplements{};
};

// Ground slots land at 0..95, airborne slots at 100..195.
inline bool PollTables(TFSUIPC& link, TrafficBuffers& buffers) {
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    link.Read(fsoffset::GroundTrafficEntry(i), fsoffset::kTrafficEntrySize, buffers.Entries[i].data());
    link.Read(fsoffset::GroundTrafficSupplement(i), fsoffset::kTrafficSupplementSize,
              buffers.Supplements[i].data());
  }
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    link.Read(fsoffset::AirborneTrafficEntry(i), fsoffset::kTrafficEntrySize,
              buffers.Entries[100 + i].data());
    link.Read(fsoffset::AirborneTrafficSupplement(i), fsoffset::kTrafficSupplementSize,
              buffers.Supplements[100 + i].data());
  }
  std::uint32_t code = 0;
  return link.Process(code);
}

}  // namespace corvandel
