// Coordinate and number texts from the airport file: any bytes give a value or a TConversionError,
// a value read as a plain number agrees with the C library's reading, and every value formats.
#include "navdata/CoordinateText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvandel;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const double value = ParseCoordinate(text);
    if (!std::isfinite(value)) std::abort();
    FormatCoordinate(true, value);
    FormatCoordinate(false, value);
  } catch (const TConversionError&) {
  }
  try {
    ParseDegreesMinutes(text);
  } catch (const TConversionError&) {
  }
  try {
    const double value = ParseFloat(text);
    if (text.find('\0') != std::string::npos) std::abort();
    if (std::strtod(text.c_str(), nullptr) != value) std::abort();
  } catch (const TConversionError&) {
  }
  try {
    const std::int32_t value = ParseDecimalInteger(text);
    if (std::strtoll(text.c_str(), nullptr, 10) != value) std::abort();
  } catch (const TConversionError&) {
  }
  return 0;
}
