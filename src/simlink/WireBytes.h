#pragma once

// Little-endian loads and stores of the link's raw bytes, byte by byte, so that nothing depends on
// the host's byte order or on how a compiler lays out a struct; and the fixed text fields. Every
// piece of the program that reads or writes the module's bytes uses these.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvandel::wire {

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

inline void StoreU16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreI16(std::uint8_t* bytes, std::int16_t value) {
  StoreU16(bytes, static_cast<std::uint16_t>(value));
}

inline void StoreU32(std::uint8_t* bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
  bytes[2] = static_cast<std::uint8_t>(value >> 16);
  bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

inline void StoreI32(std::uint8_t* bytes, std::int32_t value) {
  StoreU32(bytes, static_cast<std::uint32_t>(value));
}

inline void StoreU64(std::uint8_t* bytes, std::uint64_t value) {
  StoreU32(bytes, static_cast<std::uint32_t>(value));
  StoreU32(bytes + 4, static_cast<std::uint32_t>(value >> 32));
}

inline void StoreF32(std::uint8_t* bytes, float value) {
  StoreU32(bytes, std::bit_cast<std::uint32_t>(value));
}

inline void StoreF64(std::uint8_t* bytes, double value) {
  StoreU64(bytes, std::bit_cast<std::uint64_t>(value));
}

// The text that starts at `bytes`, up to its zero byte but never more than `limit` characters.
inline std::string Text(const std::uint8_t* bytes, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && bytes[length] != 0)
    ++length;
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Fills a field of `size` bytes with the text and zero bytes after it; a text of `size` characters
// or more fills the field without a zero byte (`size` characters are kept).
inline void StoreCode(std::uint8_t* bytes, std::size_t size, std::string_view text) {
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

// Fills a field of `size` bytes with the text and its terminating zero: at most `size` - 1
// characters are kept, the rest of the field is zero.
inline void StoreText(std::uint8_t* bytes, std::size_t size, std::string_view text) {
  if (size == 0) return;
  StoreCode(bytes, size, text.substr(0, std::min(text.size(), size - 1)));
}

}  // namespace corvandel::wire
