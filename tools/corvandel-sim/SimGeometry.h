#pragma once

// Flat-earth navigation over the few hundred miles the simulator covers: distances, bearings and
// moves along a heading, in nautical miles and degrees.

namespace corvandel::simgeo {

inline constexpr double kNmPerDegreeLatitude = 60.0;
inline constexpr double kFeetPerNm = 6076.12;

struct TPosition {
  double LatitudeDeg = 0.0;
  double LongitudeDeg = 0.0;
};

double DistanceNm(const TPosition& from, const TPosition& to);
// True bearing from one point to the other, 0 to 360.
double BearingDeg(const TPosition& from, const TPosition& to);
// The point `distanceNm` away along `headingDeg`.
TPosition Move(const TPosition& from, double headingDeg, double distanceNm);
// An angle brought into [0, 360).
double NormalizeDeg(double angle);
// The signed turn from one heading to another, in (-180, 180].
double TurnDeg(double fromDeg, double toDeg);
// The heading after turning at most `maxStepDeg` from `currentDeg` towards `targetDeg`.
double TurnTowards(double currentDeg, double targetDeg, double maxStepDeg);
// Where a point lies relative to a line through `origin` along `axisDeg`: `along` ahead of the origin
// (negative behind it), `across` to the right of the line (negative to the left), both in miles.
void AxisOffsetNm(const TPosition& origin, double axisDeg, const TPosition& point, double& along,
                  double& across);

}  // namespace corvandel::simgeo
