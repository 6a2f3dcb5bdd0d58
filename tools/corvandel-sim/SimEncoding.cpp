/*
 * Packs the console's values into the simulator's field formats and back: latitude, longitude and
 * altitude as split 64-bit fixed point, heading as a 16-bit angle, COM frequencies as four BCD
 * digits, plus the runway label. The position encoders only scale into the field's units and leave
 * the sign and rounding rules to Split, which DecodeSplit mirrors.
 */
#include "corvandel-sim/SimEncoding.h"

#include <algorithm>
#include <cmath>

namespace corvandel::simencoding {

namespace {

constexpr double kTwoTo32 = 4294967296.0;
constexpr double kLatitudeUnitsPerDegree = 10001750.0 / 90.0;
constexpr double kLongitudeUnitsPerDegree = kTwoTo32 / 360.0;

TSplit64 Split(double value) {
  TSplit64 split;
  const double whole = std::trunc(value);
  split.High = static_cast<std::int32_t>(std::clamp(whole, -2147483648.0, 2147483647.0));
  // The reader subtracts the fraction whenever the high half is not positive, so a value between 0
  // and 1 keeps no fraction rather than turning negative.
  if (split.High == 0 && value > 0.0) return split;
  // The fraction is kept as a distance from the whole part, rounded and capped below 2^32 so that
  // a fraction rounding up to 1 cannot wrap. For -1.25: High -1, Low 2^30, decoded as -1 - 0.25;
  // for -0.25, High stays 0 and Low holds the quarter.
  const double fraction = std::min(std::round(std::abs(value - whole) * kTwoTo32), kTwoTo32 - 1.0);
  split.Low = static_cast<std::uint32_t>(fraction);
  return split;
}

}  // namespace

TSplit64 EncodeLatitude(double degrees) {
  return Split(degrees * kLatitudeUnitsPerDegree);
}

TSplit64 EncodeLongitude(double degrees) {
  return Split(degrees * kLongitudeUnitsPerDegree);
}

TSplit64 EncodeAltitude(double metres) {
  return Split(metres);
}

double DecodeSplit(TSplit64 value) {
  const double fraction = value.Low / kTwoTo32;
  return value.High > 0 ? value.High + fraction : value.High - fraction;
}

std::uint16_t EncodeHeading(double degrees) {
  double normal = std::fmod(degrees, 360.0);
  if (normal < 0.0) normal += 360.0;
  // 90 degrees gives 16384; 359.999 rounds to 65536 and the mask wraps it to 0.
  return static_cast<std::uint16_t>(std::lround(normal * 65536.0 / 360.0) & 0xFFFF);
}

bool ParseComFrequency(std::string_view text, std::uint16_t& bcd) {
  // Three digits of MHz, optionally a point and one to three digits of kHz.
  if (text.size() < 3 || text.size() > 7) return false;
  int digits[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    if (text[static_cast<std::size_t>(i)] < '0' || text[static_cast<std::size_t>(i)] > '9') return false;
    digits[i] = text[static_cast<std::size_t>(i)] - '0';
  }
  if (text.size() > 3) {
    if (text[3] != '.' || text.size() == 4) return false;
    for (std::size_t i = 4; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      // Only the first two decimals are kept; a third is checked as a digit and then dropped.
      // "118.25" gives 0x1825, and "118.5" gives 0x1850.
      if (i < 6) digits[i - 1] = text[i] - '0';
    }
  }
  const int megahertz = digits[0] * 100 + digits[1] * 10 + digits[2];
  if (megahertz < 118 || megahertz > 136) return false;
  bcd = static_cast<std::uint16_t>(digits[1] << 12 | digits[2] << 8 | digits[3] << 4 | digits[4]);
  return true;
}

std::string FormatComFrequency(std::uint16_t bcd) {
  std::string text = "1";
  // The leading 1 is not stored; a nibble above 9 is taken modulo 10 so that each place still
  // prints as a digit.
  text += static_cast<char>('0' + ((bcd >> 12) & 0xF) % 10);
  text += static_cast<char>('0' + ((bcd >> 8) & 0xF) % 10);
  text += '.';
  text += static_cast<char>('0' + ((bcd >> 4) & 0xF) % 10);
  text += static_cast<char>('0' + (bcd & 0xF) % 10);
  return text;
}

std::string FormatRunway(std::uint8_t number, std::uint8_t designator) {
  if (number == 0) return "-";
  static constexpr const char* kDesignators[] = {"", "L", "R", "C"};
  return std::to_string(number) + (designator < 4 ? kDesignators[designator] : "?");
}

}  // namespace corvandel::simencoding
