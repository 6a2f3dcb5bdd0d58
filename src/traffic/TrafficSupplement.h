#pragma once

#include "simlink/FSOffsets.h"

#include <array>
#include <cstdint>
#include <string>

namespace corvandel {

// The 20-byte supplement of a traffic entry (departure, destination, assigned runway), kept as the
// raw bytes the link filled in and read from their byte positions.
struct TrafficSupplement {
  static constexpr std::size_t kSize = fsoffset::kTrafficSupplementSize;

  // The first four characters of the zero-terminated codes.
  std::string Departure() const;
  std::string Destination() const;
  // 0 = no runway assigned.
  std::uint8_t RunwayNumber() const;
  // 0 none, 1 L, 2 R, 3 C.
  std::uint8_t RunwayDesignator() const;

  std::array<std::uint8_t, kSize> Bytes{};
};

}  // namespace corvandel
