/*
 * Flat-earth helpers in which a degree of latitude is 60 miles and a degree of longitude is 60
 * times the cosine of the latitude. DistanceNm and BearingDeg split the way into north and east
 * miles at the mean latitude, Move turns miles back into degrees, and AxisOffsetNm combines the
 * first two.
 */
#include "corvandel-sim/SimGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvandel::simgeo {

namespace {

constexpr double kRadPerDeg = std::numbers::pi / 180.0;

// Miles per degree of longitude at a latitude; never zero, so that moves near a pole stay finite.
double NmPerDegreeLongitude(double latitudeDeg) {
  // The floor of 0.01 keeps 0.6 miles per degree near a pole instead of zero.
  return kNmPerDegreeLatitude * std::max(std::cos(latitudeDeg * kRadPerDeg), 0.01);
}

}  // namespace

double DistanceNm(const TPosition& from, const TPosition& to) {
  const double mid = (from.LatitudeDeg + to.LatitudeDeg) / 2.0;
  const double north = (to.LatitudeDeg - from.LatitudeDeg) * kNmPerDegreeLatitude;
  const double east = (to.LongitudeDeg - from.LongitudeDeg) * NmPerDegreeLongitude(mid);
  return std::hypot(north, east);
}

double BearingDeg(const TPosition& from, const TPosition& to) {
  const double mid = (from.LatitudeDeg + to.LatitudeDeg) / 2.0;
  const double north = (to.LatitudeDeg - from.LatitudeDeg) * kNmPerDegreeLatitude;
  const double east = (to.LongitudeDeg - from.LongitudeDeg) * NmPerDegreeLongitude(mid);
  // Two equal points have no direction; 0 is returned for them.
  if (north == 0.0 && east == 0.0) return 0.0;
  return NormalizeDeg(std::atan2(east, north) / kRadPerDeg);
}

TPosition Move(const TPosition& from, double headingDeg, double distanceNm) {
  const double north = distanceNm * std::cos(headingDeg * kRadPerDeg);
  const double east = distanceNm * std::sin(headingDeg * kRadPerDeg);
  TPosition to;
  to.LatitudeDeg = from.LatitudeDeg + north / kNmPerDegreeLatitude;
  // north / 120 is half the move in degrees of latitude, so the longitude scale uses the mid
  // latitude of the move, as DistanceNm does.
  to.LongitudeDeg = from.LongitudeDeg + east / NmPerDegreeLongitude(from.LatitudeDeg + north / 120.0);
  return to;
}

double NormalizeDeg(double angle) {
  double result = std::fmod(angle, 360.0);
  if (result < 0.0) result += 360.0;
  // The fmod of a tiny negative angle plus 360 can round to exactly 360, which is mapped to 0.
  return result >= 360.0 ? 0.0 : result;
}

double TurnDeg(double fromDeg, double toDeg) {
  double turn = NormalizeDeg(toDeg - fromDeg);
  if (turn > 180.0) turn -= 360.0;
  return turn;
}

double TurnTowards(double currentDeg, double targetDeg, double maxStepDeg) {
  const double turn = TurnDeg(currentDeg, targetDeg);
  // Within one step the result lands exactly on the target rather than overshooting it.
  if (std::abs(turn) <= maxStepDeg) return NormalizeDeg(targetDeg);
  return NormalizeDeg(currentDeg + (turn > 0 ? maxStepDeg : -maxStepDeg));
}

void AxisOffsetNm(const TPosition& origin, double axisDeg, const TPosition& point, double& along,
                  double& across) {
  const double distance = DistanceNm(origin, point);
  const double relative = TurnDeg(axisDeg, BearingDeg(origin, point)) * kRadPerDeg;
  along = distance * std::cos(relative);
  across = distance * std::sin(relative);
}

}  // namespace corvandel::simgeo
