#pragma once

// The relay's cryptography, from the platform's well-kept libraries: OpenSSL's libcrypto on Linux,
// the CNG API (bcrypt) on Windows. Nothing here is home-made but the constant-time comparison on
// Windows.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "simlink/RelayProtocol.h"

namespace corvandel::relay {

// HMAC-SHA256 under `key` of the parts, one after the other. False when the library fails.
bool HmacSha256(std::span<const std::uint8_t> key, std::initializer_list<std::span<const std::uint8_t>> parts,
                TTag& tag);

// HMAC-SHA256 under one key for many messages (the frames of a session), keyed once.
class THmacKey {
 public:
  THmacKey() = default;
  ~THmacKey();
  THmacKey(const THmacKey&) = delete;
  THmacKey& operator=(const THmacKey&) = delete;

  // Takes the key; false when the library fails.
  bool Set(std::span<const std::uint8_t> key);
  void Clear();
  // The tag of the parts, one after the other; false when no key is set or the library fails.
  bool Tag(std::initializer_list<std::span<const std::uint8_t>> parts, TTag& tag) const;

 private:
  void* State = nullptr;  // the library's keyed state
};

// Bytes from the system's cryptographic random source. False when it fails.
bool RandomBytes(std::uint8_t* bytes, std::size_t size);

// Whether two tags are equal, in a time that does not depend on where they differ.
bool TagsEqual(const TTag& a, const TTag& b);

}  // namespace corvandel::relay
