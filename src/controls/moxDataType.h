#pragma once

#include <cstdint>

namespace corvandel {

// Declared data type of an entry field, a lookup control or a display label. The numbers are
// stored with forms and must not change.
enum moxDataType : std::uint8_t {
  moxNone = 0,
  moxDate = 1,
  moxDateTime = 2,
  moxFloat = 3,
  moxInteger = 4,
  moxCurrency = 5,
  moxPercent = 6,
  moxEncrypted = 7,
  moxDiscount = 8,
};

// True for the types whose text is a floating-point number.
constexpr bool IsFloatDataType(moxDataType type) {
  return type == moxFloat || type == moxCurrency || type == moxPercent || type == moxDiscount;
}

}  // namespace corvandel
