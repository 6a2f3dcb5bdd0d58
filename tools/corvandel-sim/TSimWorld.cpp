/*
 * Looks up airports by code, and converts runway designators between text and the number and side
 * codes that the traffic tables carry.
 */
#include "corvandel-sim/TSimWorld.h"

#include "simlink/WireFormat.h"

namespace corvandel {

const TSimAirport* TSimWorld::FindAirport(std::string_view icao) const {
  const TSimAirport* found = nullptr;
  for (const TSimAirport& airport : Airports) {
    // The loop does not stop at a match, so a later airport with the same code replaces an earlier
    // one and the last one wins.
    if (airport.ICAO == icao) found = &airport;
  }
  return found;
}

bool ParseRunwayDesignator(std::string_view text, std::uint8_t& number, std::uint8_t& designator) {
  number = 0;
  designator = 0;
  std::size_t digits = 0;
  int value = 0;
  while (digits < text.size() && digits < 2 && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + (text[digits] - '0');
    ++digits;
  }
  // At most two digits are read, so "25L" yields 25 followed by "L". Values outside 1 to 36, such
  // as "00" or "37", fail.
  if (digits == 0 || value < 1 || value > 36) return false;
  std::uint8_t code = wire::kDesignatorNone;
  // At most one character may follow the digits, and wire::ParseDesignator must accept it. The
  // outputs change only on success and otherwise stay 0.
  if (text.size() > digits + 1 || !wire::ParseDesignator(text.substr(digits), code)) return false;
  number = static_cast<std::uint8_t>(value);
  designator = code;
  return true;
}

std::string FormatRunway(std::uint8_t number, std::uint8_t designator) {
  if (number == 0) return "-";
  // Designator codes above the centre code get a "?" appended, marking a side the log cannot name.
  return wire::RunwayText(number, designator) + (designator > wire::kDesignatorCenter ? "?" : "");
}

}  // namespace corvandel
