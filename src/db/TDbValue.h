#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace corvandel {

// One value as SQLite stores it: null, a 64-bit integer, a double, a text (UTF-8) or a blob.
class TDbValue {
 public:
  enum TKind { kNull, kInteger, kFloat, kText, kBlob };
  using TBytes = std::vector<std::uint8_t>;

  TDbValue() = default;
  TDbValue(std::int64_t value) : FValue(value) {}  // NOLINT: values convert implicitly
  TDbValue(int value) : FValue(std::int64_t{value}) {}
  TDbValue(double value) : FValue(value) {}
  TDbValue(bool value) : FValue(std::int64_t{value ? 1 : 0}) {}
  TDbValue(std::string value) : FValue(std::move(value)) {}
  TDbValue(const char* value) : FValue(std::string(value)) {}
  TDbValue(TBytes value) : FValue(std::move(value)) {}

  TKind Kind() const { return static_cast<TKind>(FValue.index()); }
  bool IsNull() const { return Kind() == kNull; }
  // The stored value; only valid for the matching kind.
  std::int64_t Integer() const { return std::get<std::int64_t>(FValue); }
  double Float() const { return std::get<double>(FValue); }
  const std::string& Text() const { return std::get<std::string>(FValue); }
  const TBytes& Blob() const { return std::get<TBytes>(FValue); }

  bool operator==(const TDbValue& other) const = default;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, TBytes> FValue;
};

}  // namespace corvandel
