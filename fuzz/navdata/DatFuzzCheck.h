#pragma once

// What every reader of the simulators' data files must keep, whatever bytes it is given: it stops
// with a TDatError whose message names the file, or hands out values in range.

#include <cmath>
#include <cstdlib>
#include <string>

#include "navdata/EarthGeometry.h"
#include "navdata/TDatLineReader.h"

namespace corvandel::datfuzz {

inline constexpr const char* kName = "fuzz.dat";

inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline void CheckPosition(const TGeoPoint& point) {
  Check(std::isfinite(point.LatitudeDeg) && point.LatitudeDeg >= -90.0 && point.LatitudeDeg <= 90.0);
  Check(std::isfinite(point.LongitudeDeg) && point.LongitudeDeg >= -180.0 && point.LongitudeDeg <= 180.0);
}

inline void CheckError(const TDatError& error) {
  const std::string message = error.what();
  Check(message.rfind(std::string(kName) + ":", 0) == 0 && message.size() > std::string(kName).size() + 2);
}

}  // namespace corvandel::datfuzz
