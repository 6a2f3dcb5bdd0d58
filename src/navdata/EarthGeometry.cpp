/*
 * Computes distances, bearings and positions on the earth in two ways: over a sphere of mean
 * radius for great-circle distance and initial bearing, and over the WGS 84 ellipsoid as a flat
 * local step for runway work. In the ellipsoid case, north and east offsets are scaled by the
 * meridian and parallel radii at the middle latitude. Local helpers convert degrees, bring
 * longitudes into [-180, 180) and turn an east and a north component into a bearing clockwise from
 * north.
 */
#include "navdata/EarthGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvandel {

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// WGS 84.
constexpr double kSemiMajorAxisM = 6378137.0;
constexpr double kEccentricitySquared = 6.69437999014e-3;

double Radians(double degrees) {
  return degrees * kRadiansPerDegree;
}

double Degrees(double radians) {
  return radians / kRadiansPerDegree;
}

// A longitude difference brought into [-180, 180).
double LongitudeStep(double fromDeg, double toDeg) {
  // Adding 540 keeps the fmod argument positive for any difference above -540; below that fmod
  // returns a negative value and the correction adds one turn. Example: from 179 to -179 gives
  // -358 + 540 = 182, fmod 182, minus 180 = 2 degrees east.
  double step = std::fmod(toDeg - fromDeg + 540.0, 360.0) - 180.0;
  if (step < -180.0) step += 360.0;
  return step;
}

double Longitude(double degrees) {
  double longitude = std::fmod(degrees + 540.0, 360.0) - 180.0;
  if (longitude < -180.0) longitude += 360.0;
  return longitude;
}

// y is the east component and x the north one, so atan2(y, x) measures clockwise from north;
// negative angles are lifted by one turn and the final test keeps the result below 360.
double Bearing(double y, double x) {
  if (x == 0.0 && y == 0.0) return 0.0;
  const double bearing = std::fmod(Degrees(std::atan2(y, x)) + 360.0, 360.0);
  return bearing >= 360.0 ? 0.0 : bearing;
}

// Metres per radian of latitude (meridian) and of longitude (along the parallel) at a latitude.
struct TRadii {
  double NorthM;
  double EastM;
};

// w is 1 - e² sin² lat; the meridian radius is a(1 - e²) / w^1.5 and the parallel radius is the
// prime-vertical radius a / sqrt(w) times cos lat. At the equator they are about 6335439 m and
// 6378137 m; at the poles the parallel radius falls to zero.
TRadii RadiiAt(double latitudeDeg) {
  const double sinLat = std::sin(Radians(latitudeDeg));
  const double w = 1.0 - kEccentricitySquared * sinLat * sinLat;
  const double prime = kSemiMajorAxisM / std::sqrt(w);
  return {kSemiMajorAxisM * (1.0 - kEccentricitySquared) / (w * std::sqrt(w)),
          prime * std::cos(Radians(latitudeDeg))};
}

}  // namespace

double DistanceNm(const TGeoPoint& from, const TGeoPoint& to) {
  // Haversine: well-conditioned for the short distances that matter here.
  const double lat1 = Radians(from.LatitudeDeg);
  const double lat2 = Radians(to.LatitudeDeg);
  const double sinLat = std::sin((lat2 - lat1) / 2.0);
  const double sinLon = std::sin(Radians(to.LongitudeDeg - from.LongitudeDeg) / 2.0);
  const double h = sinLat * sinLat + std::cos(lat1) * std::cos(lat2) * sinLon * sinLon;
  // The min keeps the asin argument at most 1 when rounding pushes h just above 1 for nearly
  // antipodal points.
  return 2.0 * kEarthRadiusNm * std::asin(std::min(1.0, std::sqrt(h)));
}

double InitialBearingDeg(const TGeoPoint& from, const TGeoPoint& to) {
  const double lat1 = Radians(from.LatitudeDeg);
  const double lat2 = Radians(to.LatitudeDeg);
  const double dLon = Radians(to.LongitudeDeg - from.LongitudeDeg);
  return Bearing(std::sin(dLon) * std::cos(lat2),
                 std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon));
}

double RunwayDistanceM(const TGeoPoint& from, const TGeoPoint& to) {
  const TRadii radii = RadiiAt((from.LatitudeDeg + to.LatitudeDeg) / 2.0);
  // LongitudeStep keeps a runway that crosses the date line at its short length instead of almost
  // a full turn of longitude.
  return std::hypot(Radians(to.LatitudeDeg - from.LatitudeDeg) * radii.NorthM,
                    Radians(LongitudeStep(from.LongitudeDeg, to.LongitudeDeg)) * radii.EastM);
}

double RunwayBearingDeg(const TGeoPoint& from, const TGeoPoint& to) {
  const TRadii radii = RadiiAt((from.LatitudeDeg + to.LatitudeDeg) / 2.0);
  return Bearing(Radians(LongitudeStep(from.LongitudeDeg, to.LongitudeDeg)) * radii.EastM,
                 Radians(to.LatitudeDeg - from.LatitudeDeg) * radii.NorthM);
}

TGeoPoint RunwayOffset(const TGeoPoint& from, double bearingDeg, double metres) {
  const double northM = metres * std::cos(Radians(bearingDeg));
  const double eastM = metres * std::sin(Radians(bearingDeg));
  // The radii at the middle of the step: one refinement from those at the start.
  TRadii radii = RadiiAt(from.LatitudeDeg);
  const double middle = from.LatitudeDeg + Degrees(northM / radii.NorthM) / 2.0;
  radii = RadiiAt(middle);
  // Latitude is clamped to the poles; where the parallel radius is practically zero, no longitude
  // change is made, so there is no division by zero.
  const double latitude = std::clamp(from.LatitudeDeg + Degrees(northM / radii.NorthM), -90.0, 90.0);
  const double east = radii.EastM > 1e-6 ? Degrees(eastM / radii.EastM) : 0.0;
  return {latitude, Longitude(from.LongitudeDeg + east)};
}

}  // namespace corvandel
