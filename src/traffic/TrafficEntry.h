#pragma once

#include "simlink/FSOffsets.h"

#include <array>
#include <cstdint>
#include <string>

namespace corvandel {

// One 40-byte entry of the simulator's AI traffic tables, kept as the raw bytes the link filled in;
// the fields are read from their byte positions (little-endian).
struct TrafficEntry {
  static constexpr std::size_t kSize = fsoffset::kTrafficEntrySize;

  // Signed simulator id; 0 marks an empty slot.
  std::int32_t Id() const;
  void SetId(std::int32_t id);
  float Latitude() const;   // degrees
  float Longitude() const;  // degrees
  float Altitude() const;   // feet
  std::uint16_t Heading() const;
  // The ATC identification up to its zero byte (15 characters at most).
  std::string ATCId() const;
  std::uint8_t State() const;
  std::uint16_t COM1() const;

  std::array<std::uint8_t, kSize> Bytes{};
};

}  // namespace corvandel
