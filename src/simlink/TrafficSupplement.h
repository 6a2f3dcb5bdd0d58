#pragma once

#include "simlink/FSOffsets.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvandel {

// The 20-byte supplement of a traffic entry (departure, destination, assigned runway), kept as the
// raw bytes the link filled in or a simulator publishes, each field at its byte position. Bytes 0 to
// 7, 18 and 19 are not used by the program and keep what they hold.
struct TrafficSupplement {
  static constexpr std::size_t kSize = fsoffset::kTrafficSupplementSize;

  // The first four characters of the zero-terminated codes. A code of four characters fills its
  // field without a zero byte; a longer one is cut.
  std::string Departure() const;
  void SetDeparture(std::string_view code);
  std::string Destination() const;
  void SetDestination(std::string_view code);
  // 0 = no runway assigned.
  std::uint8_t RunwayNumber() const;
  void SetRunwayNumber(std::uint8_t number);
  // 0 none, 1 L, 2 R, 3 C (see wire::TDesignator).
  std::uint8_t RunwayDesignator() const;
  void SetRunwayDesignator(std::uint8_t designator);

  std::array<std::uint8_t, kSize> Bytes{};
};

// The values of one traffic supplement.
struct TTrafficSupplementData {
  std::string Departure;    // four characters are kept
  std::string Destination;  // four characters are kept
  std::uint8_t RunwayNumber = 0;
  std::uint8_t RunwayDesignator = 0;

  // The supplement's 20 bytes; the bytes the program does not use are zero.
  TrafficSupplement Encode() const;
  static TTrafficSupplementData Decode(const TrafficSupplement& supplement);
  bool operator==(const TTrafficSupplementData&) const = default;
};

}  // namespace corvandel
