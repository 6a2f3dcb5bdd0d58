#pragma once

#include <optional>
#include <string>
#include <vector>

#include "navdata/EarthGeometry.h"

namespace corvandel {

// Airports within a radius of an airport or of a point.
struct TImportCircle {
  std::string Airport;             // the centre airport's code, or empty when Point is set
  std::optional<TGeoPoint> Point;  // the centre as latitude and longitude
  double RadiusNm = 0.0;
  std::string Text;  // as the user wrote it, for the file's header
};

// What corvandel-import was asked to do.
struct TImportOptions {
  // Sources: a FlightGear data folder, an X-Plane folder, and files named one by one (each of which
  // replaces that file of the folder).
  std::string FlightGearFolder;
  std::string XPlaneFolder;
  std::string AptFile;
  std::string NavFile;
  std::string FixFile;

  // Choice of airports; together they make one selection.
  bool World = false;
  std::vector<TImportCircle> Circles;
  std::vector<std::string> Codes;
  bool SeaplaneBases = false;
  bool Heliports = false;

  // Intersections of each airport: within this radius, the nearest so many.
  double FixRadiusNm = 15.0;
  int FixLimit = 40;

  std::string Output = "Airport.xml";
  bool Quiet = false;
  bool Help = false;
};

// Debian's FlightGear data folder (package flightgear-data-base), the default source.
inline constexpr const char* kDebianFlightGearFolder = "/usr/share/games/flightgear";

// Reads the command line (without the program name). False with a message naming the argument at
// the first problem.
bool ParseImportOptions(const std::vector<std::string>& arguments, TImportOptions& options,
                        std::string& error);

// The text of --help.
std::string ImportUsage();

}  // namespace corvandel
