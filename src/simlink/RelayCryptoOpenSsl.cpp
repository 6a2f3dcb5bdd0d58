/*
 * Implements the relay's cryptography on OpenSSL's libcrypto. HMAC-SHA256 comes from EVP_MAC,
 * either in one shot or through a keyed context that THmacKey holds and duplicates for each
 * message. Random bytes come from RAND_bytes, and CRYPTO_memcmp compares tags. Every library
 * failure is reported as false.
 */
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include "simlink/RelayCrypto.h"

namespace corvandel::relay {

namespace {

// The HMAC implementation, fetched once for the process.
EVP_MAC* HmacAlgorithm() {
  // Fetched on first use and held for the life of the process; if the fetch fails the pointer
  // stays null and every HMAC call returns false.
  static EVP_MAC* const algorithm = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  return algorithm;
}

}  // namespace

bool HmacSha256(std::span<const std::uint8_t> key, std::initializer_list<std::span<const std::uint8_t>> parts,
                TTag& tag) {
  EVP_MAC* algorithm = HmacAlgorithm();
  if (algorithm == nullptr) return false;
  EVP_MAC_CTX* context = EVP_MAC_CTX_new(algorithm);
  if (context == nullptr) return false;
  // A writable array because OSSL_PARAM_construct_utf8_string takes a non-const char*; the size 0
  // lets OpenSSL take the length from the string.
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
  bool ok = EVP_MAC_init(context, key.data(), key.size(), params) == 1;
  for (const auto& part : parts) {
    // Empty parts are skipped, and no update is tried after the first failure; `ok` carries that
    // failure to the end so the context is still freed.
    if (ok && !part.empty()) ok = EVP_MAC_update(context, part.data(), part.size()) == 1;
  }
  std::size_t length = 0;
  // The tag must be filled exactly; a shorter result counts as failure.
  ok = ok && EVP_MAC_final(context, tag.data(), &length, tag.size()) == 1 && length == tag.size();
  EVP_MAC_CTX_free(context);
  return ok;
}

THmacKey::~THmacKey() {
  Clear();
}

bool THmacKey::Set(std::span<const std::uint8_t> key) {
  // The old key is dropped first, so a failed Set leaves no key and Tag then returns false.
  Clear();
  EVP_MAC* algorithm = HmacAlgorithm();
  EVP_MAC_CTX* context = algorithm != nullptr ? EVP_MAC_CTX_new(algorithm) : nullptr;
  if (context == nullptr) return false;
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
  if (EVP_MAC_init(context, key.data(), key.size(), params) != 1) {
    EVP_MAC_CTX_free(context);
    return false;
  }
  State = context;
  return true;
}

void THmacKey::Clear() {
  EVP_MAC_CTX_free(static_cast<EVP_MAC_CTX*>(State));
  State = nullptr;
}

bool THmacKey::Tag(std::initializer_list<std::span<const std::uint8_t>> parts, TTag& tag) const {
  if (State == nullptr) return false;
  // A copy of the keyed state for each message: the key is not set up again.
  EVP_MAC_CTX* context = EVP_MAC_CTX_dup(static_cast<const EVP_MAC_CTX*>(State));
  if (context == nullptr) return false;
  bool ok = true;
  for (const auto& part : parts) {
    if (ok && !part.empty()) ok = EVP_MAC_update(context, part.data(), part.size()) == 1;
  }
  std::size_t length = 0;
  ok = ok && EVP_MAC_final(context, tag.data(), &length, tag.size()) == 1 && length == tag.size();
  EVP_MAC_CTX_free(context);
  return ok;
}

bool RandomBytes(std::uint8_t* bytes, std::size_t size) {
  // A zero size returns true without calling the library; other sizes are cast to int for
  // RAND_bytes.
  return size == 0 || RAND_bytes(bytes, static_cast<int>(size)) == 1;
}

bool TagsEqual(const TTag& a, const TTag& b) {
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace corvandel::relay
