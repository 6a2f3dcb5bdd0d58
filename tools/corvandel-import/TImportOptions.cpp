/*
 * Turns the import tool's command-line arguments into TImportOptions. An argument starting with
 * "--" is split at its first "=". Options that take a value read it from after the "=" or from the
 * next argument, and flags reject a value. Any other argument starting with a dash is refused, and
 * the rest are split at commas into ICAO codes. Each --around value goes through ReadCircle into
 * an airport or point centre with a radius. After the loop, --help skips the remaining checks;
 * otherwise the arguments must name at most one source folder and some selection.
 */
#include "corvandel-import/TImportOptions.h"

#include <cmath>
#include <cstdint>

#include "navdata/TDatRow.h"

namespace corvandel {

namespace {

// Half the earth's circumference: no radius needs to be larger.
constexpr double kLargestRadiusNm = 10800.0;
// Upper limits for --fix-radius and --fix-limit, matching the ranges in their error messages.
constexpr double kLargestFixRadiusNm = 600.0;
constexpr int kLargestFixLimit = 100000;

bool ReadNumber(const std::string& text, double& value) {
  return ParseDatNumber(text, value);
}

// "EDDN:150" or "49.5,11.08:150".
bool ReadCircle(const std::string& text, TImportCircle& circle, std::string& error) {
  // The last colon splits centre and radius: "EDDN:150" gives centre "EDDN" and radius 150. A
  // missing colon, or one at the start with no centre, is an error.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    error = "--around " + text +
            ": expected an airport code or latitude,longitude, a colon and a radius in NM, "
            "such as EDDN:150 or 49.5,11.08:100";
    return false;
  }
  const std::string centre = text.substr(0, colon);
  // The radius must be above 0 and at most 10800 NM, so "EDDN:0" is refused.
  if (!ReadNumber(text.substr(colon + 1), circle.RadiusNm) || circle.RadiusNm <= 0.0 ||
      circle.RadiusNm > kLargestRadiusNm) {
    error = "--around " + text + ": the radius should be a number of nautical miles above 0 and up to 10800";
    return false;
  }
  // A comma in the centre means a point: "49.5,11.08" gives latitude 49.5, longitude 11.08, and
  // values beyond 90 or 180 in size are refused. Without a comma the centre is taken as an airport
  // code without further checks.
  const std::size_t comma = centre.find(',');
  if (comma != std::string::npos) {
    TGeoPoint point;
    if (!ReadNumber(centre.substr(0, comma), point.LatitudeDeg) ||
        !ReadNumber(centre.substr(comma + 1), point.LongitudeDeg) || std::fabs(point.LatitudeDeg) > 90.0 ||
        std::fabs(point.LongitudeDeg) > 180.0) {
      error = "--around " + text +
              ": the centre should be latitude,longitude in decimal degrees (such as "
              "49.5,11.08, south and west negative)";
      return false;
    }
    circle.Point = point;
  } else {
    circle.Airport = centre;
  }
  // Keeps the argument as the user wrote it.
  circle.Text = text;
  return true;
}

}  // namespace

bool ParseImportOptions(const std::vector<std::string>& arguments, TImportOptions& options,
                        std::string& error) {
  // Starts from defaults, so nothing from an earlier call remains.
  options = TImportOptions{};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    std::string value;
    bool hasValue = false;
    // Only "--" options are split, so "-o=x" matches no option and is reported as unknown.
    if (argument.rfind("--", 0) == 0) {
      const std::size_t equals = argument.find('=');
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
        argument.resize(equals);
        hasValue = true;
      }
    }
    // The value of an option that takes one: after "=" or the next argument.
    const auto take = [&](std::string& into) {
      if (hasValue) {
        into = value;
        return true;
      }
      if (i + 1 >= arguments.size()) {
        error = argument + " needs a value";
        return false;
      }
      into = arguments[++i];
      return true;
    };
    // A flag given a value, such as "--world=1", is an error.
    const auto refuseValue = [&]() {
      if (hasValue) error = argument + " takes no value";
      return !hasValue;
    };

    if (argument == "--help" || argument == "-h") {
      if (!refuseValue()) return false;
      options.Help = true;
    } else if (argument == "--quiet" || argument == "-q") {
      if (!refuseValue()) return false;
      options.Quiet = true;
    } else if (argument == "--world") {
      if (!refuseValue()) return false;
      options.World = true;
    } else if (argument == "--seaplane-bases") {
      if (!refuseValue()) return false;
      options.SeaplaneBases = true;
    } else if (argument == "--heliports") {
      if (!refuseValue()) return false;
      options.Heliports = true;
    } else if (argument == "--fgdata") {
      if (!take(options.FlightGearFolder)) return false;
    } else if (argument == "--xplane") {
      if (!take(options.XPlaneFolder)) return false;
    } else if (argument == "--apt") {
      if (!take(options.AptFile)) return false;
    } else if (argument == "--nav") {
      if (!take(options.NavFile)) return false;
    } else if (argument == "--fix") {
      if (!take(options.FixFile)) return false;
    } else if (argument == "--output" || argument == "-o") {
      if (!take(options.Output)) return false;
      // "--output=" gives an empty name and is refused.
      if (options.Output.empty()) {
        error = argument + " needs a file name";
        return false;
      }
    } else if (argument == "--around") {
      std::string text;
      if (!take(text)) return false;
      TImportCircle circle;
      if (!ReadCircle(text, circle, error)) return false;
      options.Circles.push_back(std::move(circle));
    } else if (argument == "--fix-radius") {
      std::string text;
      if (!take(text)) return false;
      // From 0 to 600 NM inclusive.
      if (!ReadNumber(text, options.FixRadiusNm) || options.FixRadiusNm < 0.0 ||
          options.FixRadiusNm > kLargestFixRadiusNm) {
        error = "--fix-radius " + text + ": expected nautical miles from 0 to 600";
        return false;
      }
    } else if (argument == "--fix-limit") {
      std::string text;
      if (!take(text)) return false;
      double limit = 0.0;
      // The value is read as a number and must be whole: "40.5" and "-1" are refused.
      if (!ReadNumber(text, limit) || limit < 0.0 || limit > kLargestFixLimit || std::floor(limit) != limit) {
        error = "--fix-limit " + text + ": expected a whole number from 0 to 100000";
        return false;
      }
      options.FixLimit = static_cast<int>(limit);
    } else if (!argument.empty() && argument.front() == '-') {
      error = "unknown option " + argument + " (see --help)";
      return false;
    } else {
      // ICAO codes, one by one or separated by commas.
      std::size_t start = 0;
      // Empty pieces are dropped: "EDDN,,EDDM," gives EDDN and EDDM.
      while (start <= argument.size()) {
        const std::size_t comma = argument.find(',', start);
        const std::string code =
            argument.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!code.empty()) options.Codes.push_back(code);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
  }
  // Help returns before the source and selection checks, so "--help" alone succeeds.
  if (options.Help) return true;
  // The two folders conflict; --apt, --nav and --fix are not checked against them here.
  if (!options.FlightGearFolder.empty() && !options.XPlaneFolder.empty()) {
    error = "--fgdata and --xplane name two sources; choose one";
    return false;
  }
  // --seaplane-bases and --heliports alone do not count as a selection.
  if (!options.World && options.Circles.empty() && options.Codes.empty()) {
    error = "say which airports to import: --world, --around EDDN:150, or ICAO codes (see --help)";
    return false;
  }
  return true;
}

std::string ImportUsage() {
  return R"(Usage: corvandel-import [SOURCE] SELECTION [OPTIONS]

Makes the console's airport file "Airport.xml" from a flight simulator's navigation data (the
X-Plane formats apt.dat, nav.dat and fix.dat, plain or gzip-compressed).

Source (default: Debian's FlightGear data in /usr/share/games/flightgear):
  --fgdata DIR        a FlightGear data folder (Airports/apt.dat.gz, Navaids/nav.dat.gz, fix.dat.gz)
  --xplane DIR        an X-Plane folder (Custom Data/ first, then Resources/default data/ and the
                      global airports)
  --apt FILE, --nav FILE, --fix FILE
                      the files one by one; each replaces that file of the folder

Selection (any mix; together they make one set of airports):
  --world             every land airport
  --around CENTRE:NM  airports within NM nautical miles of an airport (EDDN:150) or of a point
                      given as latitude,longitude in decimal degrees (49.5,11.08:100)
  CODE[,CODE...]      these airports
  --seaplane-bases    also seaplane bases and water runways
  --heliports         also heliports and helipads

Options:
  --fix-radius NM     intersections within this distance of each airport (default 15)
  --fix-limit N       at most the N nearest intersections per airport (default 40)
  -o, --output FILE   where to write (default Airport.xml); written whole or not at all
  -q, --quiet         no progress and no summary
  -h, --help          this text

VORs, DMEs and NDBs are written when they lie within one degree of latitude and longitude of a
written airport: the console keeps only those.

Example:
  corvandel-import --around PHNL:60 -o Airport.xml
)";
}

}  // namespace corvandel
