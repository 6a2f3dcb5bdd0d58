#include "simlink/RelayCrypto.h"

#include <algorithm>

#include "simlink/Win32Api.h"
// After windows.h, which bcrypt.h expects.
#include <bcrypt.h>

namespace corvandel::relay {

namespace {

// The HMAC-SHA256 provider, opened once for the process.
BCRYPT_ALG_HANDLE HmacProvider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(
            BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
      return BCRYPT_ALG_HANDLE{};
    }
    return opened;
  }();
  return provider;
}

}  // namespace

bool HmacSha256(std::span<const std::uint8_t> key, std::initializer_list<std::span<const std::uint8_t>> parts,
                TTag& tag) {
  BCRYPT_ALG_HANDLE provider = HmacProvider();
  if (provider == nullptr) return false;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // CNG takes the key as a writable pointer but does not change it.
  if (!BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, const_cast<PUCHAR>(key.data()),
                                       static_cast<ULONG>(key.size()), 0))) {
    return false;
  }
  bool ok = true;
  for (const auto& part : parts) {
    if (ok && !part.empty()) {
      ok = BCRYPT_SUCCESS(
          BCryptHashData(hash, const_cast<PUCHAR>(part.data()), static_cast<ULONG>(part.size()), 0));
    }
  }
  ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, tag.data(), static_cast<ULONG>(tag.size()), 0));
  BCryptDestroyHash(hash);
  return ok;
}

THmacKey::~THmacKey() {
  Clear();
}

bool THmacKey::Set(std::span<const std::uint8_t> key) {
  Clear();
  State = new TKey{};
  if (key.size() != kKeySize) {
    Clear();
    return false;
  }
  std::copy(key.begin(), key.end(), static_cast<TKey*>(State)->begin());
  return true;
}

void THmacKey::Clear() {
  if (State == nullptr) return;
  auto* key = static_cast<TKey*>(State);
  SecureZeroMemory(key->data(), key->size());
  delete key;
  State = nullptr;
}

bool THmacKey::Tag(std::initializer_list<std::span<const std::uint8_t>> parts, TTag& tag) const {
  return State != nullptr && HmacSha256(*static_cast<const TKey*>(State), parts, tag);
}

bool RandomBytes(std::uint8_t* bytes, std::size_t size) {
  return size == 0 ||
         BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool TagsEqual(const TTag& a, const TTag& b) {
  // Every byte is looked at whatever the earlier ones held; volatile keeps the compiler from
  // stopping at the first difference.
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
  return difference == 0;
}

}  // namespace corvandel::relay
