#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvandel {

// A text that does not read as the number it should be.
class TConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a coordinate text of the airport file: "N49 29.87" (compass letter first, whole degrees,
// one blank, minutes) or a decimal number such as "49.4978" or "-9.25". North and east are
// positive. The decimal point is always ".". Throws TConversionError for an empty or unreadable
// text.
double ParseCoordinate(std::string_view text);

// Reads a degrees-and-minutes text: the degrees stand between the last compass letter and the last
// blank, the minutes after that blank; "W" or "S" as the first character makes it negative. A text
// whose last compass letter is not its first character and which holds no "*" reads as 0.0.
// Throws TConversionError when the degrees or minutes do not read as numbers.
double ParseDegreesMinutes(std::string_view text);

// The label text of a position: "N49* 29.87", "W9* 15.00", "N49* .24" (minutes with two decimals
// and no leading zero). Such a text does not read back with ParseCoordinate.
std::string FormatCoordinate(bool isLatitude, double degrees);

// The coordinate text of the airport file for a position: "N49 29.92", "E011 04.65", "S23 12.85",
// "W051 11.15" (compass letter, degrees with two digits for a latitude and three for a longitude, one
// blank, minutes rounded to hundredths with two digits before the point). ParseCoordinate reads it
// back to within 0.005 minutes. A value that rounds to zero is written as north or east.
std::string FormatFileCoordinate(bool isLatitude, double degrees);

// A floating-point number with "." as the decimal point: optional blanks around it, an optional sign,
// digits with at most one ".", and an optional exponent. Throws TConversionError otherwise, and for
// numbers beyond the range of a double.
double ParseFloat(std::string_view text);

// A decimal integer of 32 bits: optional blanks around it, an optional sign, digits. Throws
// TConversionError otherwise.
std::int32_t ParseDecimalInteger(std::string_view text);

}  // namespace corvandel
