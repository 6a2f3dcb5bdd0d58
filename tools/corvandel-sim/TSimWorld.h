#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "corvandel-sim/SimGeometry.h"

namespace corvandel {

// One runway end of an airport: its threshold, the direction aircraft take off and land in, and the
// number and designator the traffic tables report ("25L" is number 25, designator 1).
struct TSimRunway {
  std::string Designator;
  simgeo::TPosition Threshold;
  int LengthFt = 0;
  int WidthFt = 0;
  int DirectionDeg = 0;
  std::uint8_t Number = 0;          // 1 to 36; 0 when the designator is not a runway number
  std::uint8_t DesignatorCode = 0;  // 0 none, 1 L, 2 R, 3 C
};

struct TSimAirport {
  std::string ICAO;
  simgeo::TPosition Position;
  std::vector<TSimRunway> Runways;
};

// A radio beacon (VOR, DME or NDB): only its name and position matter to the simulator.
struct TSimNavaid {
  std::string Name;
  simgeo::TPosition Position;
};

// The geography the simulator flies its traffic through, as read from the airport file.
class TSimWorld {
 public:
  std::vector<TSimAirport> Airports;
  std::vector<TSimNavaid> VORs;
  std::vector<TSimNavaid> DMEs;
  std::vector<TSimNavaid> NDBs;

  // The last airport with exactly this code (as the console selects it), or null.
  const TSimAirport* FindAirport(std::string_view icao) const;
};

// Reads a runway designator: one or two digits 1 to 36, optionally followed by L, R or C
// ("25L" -> 25, 1; "10" -> 10, 0; "07C" -> 7, 3). False for anything else (helipads, water lanes,
// "H1"), leaving number and designator 0.
bool ParseRunwayDesignator(std::string_view text, std::uint8_t& number, std::uint8_t& designator);

// A runway as the event log names it: "25L" for number 25 and designator 1, "-" for none, a "?" for
// a designator code that names no side.
std::string FormatRunway(std::uint8_t number, std::uint8_t designator);

}  // namespace corvandel
