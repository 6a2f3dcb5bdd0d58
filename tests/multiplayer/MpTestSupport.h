#pragma once

// The captured FlightGear datagrams and small helpers shared by the multiplayer tests.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "multiplayer/MpProtocol.h"

namespace corvandel::multiplayer::test {

using TBytes = std::vector<std::uint8_t>;

// What FlightGear said about the captured pilot (its HTTP property server).
inline constexpr const char* kCapturedCallsign = "N815CV";
inline constexpr const char* kCapturedModel = "Aircraft/c172p/Models/c172p.xml";
inline constexpr double kCapturedLatitudeDeg = 21.324349;
inline constexpr double kCapturedLongitudeDeg = -157.942416;
inline constexpr double kCapturedAltitudeFt = 21.6;
inline constexpr double kCapturedHeadingDeg = 321.3;
// Until its scenery had loaded, FlightGear sent -9999 ft: the first datagrams of parked-chat/.
inline constexpr int kUnsettledDatagrams = 5;

inline std::filesystem::path DataFolder() {
  return CORVANDEL_TEST_DATA;
}

inline TBytes ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The datagrams of a captured folder ("parked-chat", "squawk-7700") in the order received.
inline std::vector<TBytes> Captured(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(DataFolder() / folder))
    if (entry.path().extension() == ".bin") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<TBytes> datagrams;
  for (const auto& file : files)
    datagrams.push_back(ReadBytes(file));
  return datagrams;
}

inline void PutU32(TBytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

inline void AppendU32(TBytes& bytes, std::uint32_t value) {
  bytes.resize(bytes.size() + 4);
  PutU32(bytes, bytes.size() - 4, value);
}

// Sets the header's length field to the datagram's size.
inline void FixLength(TBytes& bytes) {
  PutU32(bytes, 12, static_cast<std::uint32_t>(bytes.size()));
}

// A captured position cut down to its motion block, with a pad word saying packed.
inline TBytes BarePosition() {
  TBytes bytes = Captured("squawk-7700").front();
  bytes.resize(kPropertiesOffset);
  FixLength(bytes);
  return bytes;
}

}  // namespace corvandel::multiplayer::test
