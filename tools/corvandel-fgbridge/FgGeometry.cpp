/*
 * Earth geometry for the bridge's rules, all in degrees. DistanceNm uses the haversine formula on
 * a sphere of mean radius in nautical miles. BearingDeg gives the initial great-circle course, and
 * TurnDeg the signed difference of two headings. OffsetFromLine flattens the neighbourhood of an
 * origin into north and east metres and rotates them onto a course.
 */
#include "corvandel-fgbridge/FgGeometry.h"

#include <cmath>
#include <numbers>

namespace corvandel::fggeo {

namespace {

constexpr double kEarthRadiusNm = 3440.065;
constexpr double kRadPerDeg = std::numbers::pi / 180.0;

}  // namespace

double DistanceNm(double latitude1Deg, double longitude1Deg, double latitude2Deg, double longitude2Deg) {
  const double phi1 = latitude1Deg * kRadPerDeg;
  const double phi2 = latitude2Deg * kRadPerDeg;
  const double dPhi = phi2 - phi1;
  const double dLambda = (longitude2Deg - longitude1Deg) * kRadPerDeg;
  const double a = std::sin(dPhi / 2) * std::sin(dPhi / 2) +
                   std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
  // fmin keeps rounding from pushing `a` above 1, where asin and sqrt would give NaN for points
  // nearly opposite each other.
  return 2.0 * kEarthRadiusNm * std::asin(std::sqrt(std::fmin(1.0, a)));
}

double BearingDeg(double latitude1Deg, double longitude1Deg, double latitude2Deg, double longitude2Deg) {
  const double phi1 = latitude1Deg * kRadPerDeg;
  const double phi2 = latitude2Deg * kRadPerDeg;
  const double dLambda = (longitude2Deg - longitude1Deg) * kRadPerDeg;
  const double y = std::sin(dLambda) * std::cos(phi2);
  const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda);
  const double bearing = std::atan2(y, x) / kRadPerDeg;
  // atan2 returns -180 to 180, so a result of -90 becomes 270.
  return bearing < 0.0 ? bearing + 360.0 : bearing;
}

double TurnDeg(double fromDeg, double toDeg) {
  // fmod keeps the sign of the difference, giving a value between -360 and 360, which the two
  // steps below fold. From 350 to 10: fmod(-340) is -340, and adding 360 gives +20, a right turn
  // of 20.
  double turn = std::fmod(toDeg - fromDeg, 360.0);
  if (turn > 180.0) turn -= 360.0;
  if (turn < -180.0) turn += 360.0;
  return turn;
}

TLineOffset OffsetFromLine(double originLatitudeDeg, double originLongitudeDeg, double courseDeg,
                           double latitudeDeg, double longitudeDeg) {
  const double metresPerDegree = kEarthRadiusNm * kMetresPerNm * kRadPerDeg;
  const double northM = (latitudeDeg - originLatitudeDeg) * metresPerDegree;
  double dLongitude = longitudeDeg - originLongitudeDeg;
  // Wrapping the longitude difference keeps two points on either side of the 180° meridian close
  // together.
  if (dLongitude > 180.0) dLongitude -= 360.0;
  if (dLongitude < -180.0) dLongitude += 360.0;
  const double eastM = dLongitude * metresPerDegree * std::cos(originLatitudeDeg * kRadPerDeg);
  const double course = courseDeg * kRadPerDeg;
  // A rotation of north and east onto the course. With a course of 90 and a point 100 m north,
  // along is 0 and across is -100, to the left.
  return {northM * std::cos(course) + eastM * std::sin(course),
          eastM * std::cos(course) - northM * std::sin(course)};
}

}  // namespace corvandel::fggeo
