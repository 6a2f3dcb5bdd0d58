#pragma once

// Little-endian reading and writing of the simulator's raw records, byte by byte, so that nothing
// depends on the host's byte order or on how a compiler lays out a struct.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace corvandel::trafficbytes {

inline std::uint16_t LoadU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::int16_t LoadI16(const std::uint8_t* bytes) {
  return static_cast<std::int16_t>(LoadU16(bytes));
}

inline std::uint32_t LoadU32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

inline std::int32_t LoadI32(const std::uint8_t* bytes) {
  return static_cast<std::int32_t>(LoadU32(bytes));
}

inline std::uint64_t LoadU64(const std::uint8_t* bytes) {
  return static_cast<std::uint64_t>(LoadU32(bytes)) | (static_cast<std::uint64_t>(LoadU32(bytes + 4)) << 32);
}

inline float LoadF32(const std::uint8_t* bytes) {
  return std::bit_cast<float>(LoadU32(bytes));
}

inline double LoadF64(const std::uint8_t* bytes) {
  return std::bit_cast<double>(LoadU64(bytes));
}

inline void StoreU32(std::uint8_t* bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
  bytes[2] = static_cast<std::uint8_t>(value >> 16);
  bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

inline void StoreU16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

// The text that starts at `bytes`, up to its zero byte but never more than `limit` characters.
inline std::string Text(const std::uint8_t* bytes, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && bytes[length] != 0)
    ++length;
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

}  // namespace corvandel::trafficbytes
