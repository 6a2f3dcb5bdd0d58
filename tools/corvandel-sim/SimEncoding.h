#pragma once

// The simulator's encodings of the own aircraft's values and of the traffic tables' fields.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvandel::simencoding {

// A 64-bit fixed-point value as the simulator splits it: unsigned low half, signed high half. The
// reader computes high + low / 2^32 for a positive high half and high - low / 2^32 otherwise.
struct TSplit64 {
  std::uint32_t Low = 0;
  std::int32_t High = 0;
};

// Degrees of latitude in units of 90 / 10001750 degree.
TSplit64 EncodeLatitude(double degrees);
// Degrees of longitude in units of 360 / 2^32 degree.
TSplit64 EncodeLongitude(double degrees);
// Metres, whole metres in the high half.
TSplit64 EncodeAltitude(double metres);
// The reader's side, as the console decodes the halves.
double DecodeSplit(TSplit64 value);

// A heading in degrees as a 16-bit angle (65536 to the circle).
std::uint16_t EncodeHeading(double degrees);

// COM frequency text such as "118.25" (MHz, 118.000 to 136.999, at most three decimals) as four BCD
// digits without the leading 1 (0x1825); a third decimal is dropped, as the radio's display does.
bool ParseComFrequency(std::string_view text, std::uint16_t& bcd);
// The frequency of four BCD digits, "118.25".
std::string FormatComFrequency(std::uint16_t bcd);

// A runway as the console labels it: "25L" for number 25 and designator 1, "-" for none.
std::string FormatRunway(std::uint8_t number, std::uint8_t designator);

}  // namespace corvandel::simencoding
