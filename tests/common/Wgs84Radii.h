#pragma once

// The WGS 84 ellipsoid's radii of curvature, for expected runway lengths in the tests.

#include <cmath>
#include <numbers>

namespace corvandel::wgs84 {

inline constexpr double kSemiMajorAxisM = 6378137.0;
inline constexpr double kEccentricitySquared = 6.69437999014e-3;

// Metres per degree of latitude at a latitude.
inline double MetresPerDegreeNorth(double latitudeDeg) {
  const double s = std::sin(latitudeDeg * std::numbers::pi / 180);
  const double w = 1 - kEccentricitySquared * s * s;
  return kSemiMajorAxisM * (1 - kEccentricitySquared) / std::pow(w, 1.5) * std::numbers::pi / 180;
}

// Metres per degree of longitude at a latitude.
inline double MetresPerDegreeEast(double latitudeDeg) {
  const double s = std::sin(latitudeDeg * std::numbers::pi / 180);
  return kSemiMajorAxisM / std::sqrt(1 - kEccentricitySquared * s * s) *
         std::cos(latitudeDeg * std::numbers::pi / 180) * std::numbers::pi / 180;
}

}  // namespace corvandel::wgs84
