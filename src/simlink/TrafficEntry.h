#pragma once

#include "simlink/FSOffsets.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvandel {

// One 40-byte entry of the simulator's AI traffic tables, kept as the raw bytes the link filled in
// or a simulator publishes; each field is read and written at its byte position (little-endian).
// Bytes 18 to 21 are not used by the program and keep what they hold.
struct TrafficEntry {
  static constexpr std::size_t kSize = fsoffset::kTrafficEntrySize;

  // Signed simulator id; 0 marks an empty slot.
  std::int32_t Id() const;
  void SetId(std::int32_t id);
  float Latitude() const;  // degrees
  void SetLatitude(float degrees);
  float Longitude() const;  // degrees
  void SetLongitude(float degrees);
  float Altitude() const;  // feet
  void SetAltitude(float feet);
  // 65536 to the circle.
  std::uint16_t Heading() const;
  void SetHeading(std::uint16_t heading);
  // The ATC identification up to its zero byte (15 characters at most). A simulator writes at most
  // 14 characters and the zero byte.
  std::string ATCId() const;
  void SetATCId(std::string_view text);
  std::uint8_t State() const;  // see simlink/TrafficState.h
  void SetState(std::uint8_t state);
  // Four BCD digits.
  std::uint16_t COM1() const;
  void SetCOM1(std::uint16_t com1);

  std::array<std::uint8_t, kSize> Bytes{};
};

// The values of one traffic entry, as a simulator source lists an aircraft and as the console
// takes them from a slot.
struct TTrafficEntryData {
  std::int32_t Id = 0;  // 0: empty slot
  float LatitudeDeg = 0.0f;
  float LongitudeDeg = 0.0f;
  float AltitudeFt = 0.0f;
  std::uint16_t Heading = 0;  // 65536 to the circle
  std::string ATCId;
  std::uint8_t State = 0;
  std::uint16_t COM1 = 0;  // four BCD digits

  // The entry's 40 bytes; the bytes the program does not use are zero.
  TrafficEntry Encode() const;
  static TTrafficEntryData Decode(const TrafficEntry& entry);
  bool operator==(const TTrafficEntryData&) const = default;
};

}  // namespace corvandel
