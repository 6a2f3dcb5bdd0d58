#include "multiplayer/EarthFrames.h"

#include <cmath>
#include <numbers>

namespace corvandel::multiplayer {

namespace {

constexpr double kSemiMajorM = 6378137.0;
constexpr double kFlattening = 1.0 / 298.257223563;
constexpr double kSemiMinorM = kSemiMajorM * (1.0 - kFlattening);
constexpr double kE2 = kFlattening * (2.0 - kFlattening);  // first eccentricity squared
constexpr double kEp2 = kE2 / (1.0 - kE2);                 // second eccentricity squared
constexpr double kRadPerDeg = std::numbers::pi / 180.0;
constexpr double kKtPerMps = 3600.0 / kMetresPerNm;
constexpr double kFpmPerMps = 60.0 / kMetresPerFoot;

double Dot(const TVector3& a, const TVector3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TQuaternion Multiply(const TQuaternion& a, const TQuaternion& b) {
  return {a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z, a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y,
          a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X, a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W};
}

double CompassDeg(double east, double north) {
  double degrees = std::atan2(east, north) / kRadPerDeg;
  if (degrees < 0.0) degrees += 360.0;
  return degrees >= 360.0 ? 0.0 : degrees;
}

// The local north, east and up directions at a place, in ECEF axes.
struct TLocalAxes {
  TVector3 North;
  TVector3 East;
  TVector3 Up;
};

TLocalAxes LocalAxes(double latitudeDeg, double longitudeDeg) {
  const double sinLat = std::sin(latitudeDeg * kRadPerDeg);
  const double cosLat = std::cos(latitudeDeg * kRadPerDeg);
  const double sinLon = std::sin(longitudeDeg * kRadPerDeg);
  const double cosLon = std::cos(longitudeDeg * kRadPerDeg);
  return {{-sinLat * cosLon, -sinLat * sinLon, cosLat}, {-sinLon, cosLon, 0.0}, {cosLat * cosLon, cosLat * sinLon, sinLat}};
}

}  // namespace

TVector3 GeodeticToEcef(const TGeodetic& geodetic) {
  const double sinLat = std::sin(geodetic.LatitudeDeg * kRadPerDeg);
  const double cosLat = std::cos(geodetic.LatitudeDeg * kRadPerDeg);
  const double normal = kSemiMajorM / std::sqrt(1.0 - kE2 * sinLat * sinLat);
  const double horizontal = (normal + geodetic.AltitudeM) * cosLat;
  return {horizontal * std::cos(geodetic.LongitudeDeg * kRadPerDeg),
          horizontal * std::sin(geodetic.LongitudeDeg * kRadPerDeg),
          (normal * (1.0 - kE2) + geodetic.AltitudeM) * sinLat};
}

// Heikkinen's closed form; on the polar axis, where it divides by zero, the answer is direct.
TGeodetic EcefToGeodetic(const TVector3& ecef) {
  const double x = ecef[0];
  const double y = ecef[1];
  const double z = ecef[2];
  const double p = std::hypot(x, y);
  TGeodetic geodetic;
  if (p < 1e-6) {
    geodetic.LatitudeDeg = z >= 0.0 ? 90.0 : -90.0;
    geodetic.LongitudeDeg = 0.0;
    geodetic.AltitudeM = std::abs(z) - kSemiMinorM;
    return geodetic;
  }
  const double a2 = kSemiMajorM * kSemiMajorM;
  const double b2 = kSemiMinorM * kSemiMinorM;
  const double f = 54.0 * b2 * z * z;
  const double g = p * p + (1.0 - kE2) * z * z - kE2 * (a2 - b2);
  const double c = kE2 * kE2 * f * p * p / (g * g * g);
  const double s = std::cbrt(1.0 + c + std::sqrt(c * c + 2.0 * c));
  const double k = s + 1.0 + 1.0 / s;
  const double bigP = f / (3.0 * k * k * g * g);
  const double q = std::sqrt(1.0 + 2.0 * kE2 * kE2 * bigP);
  const double r0 = -(bigP * kE2 * p) / (1.0 + q) +
                    std::sqrt(std::max(0.0, a2 / 2.0 * (1.0 + 1.0 / q) - bigP * (1.0 - kE2) * z * z / (q * (1.0 + q)) -
                                                bigP * p * p / 2.0));
  const double along = p - kE2 * r0;
  const double u = std::hypot(along, z);
  const double v = std::sqrt(along * along + (1.0 - kE2) * z * z);
  const double z0 = b2 * z / (kSemiMajorM * v);
  geodetic.AltitudeM = u * (1.0 - b2 / (kSemiMajorM * v));
  geodetic.LatitudeDeg = std::atan((z + kEp2 * z0) / p) / kRadPerDeg;
  geodetic.LongitudeDeg = std::atan2(y, x) / kRadPerDeg;
  return geodetic;
}

TQuaternion QuaternionFromAngleAxis(const std::array<float, 3>& angleAxis) {
  const double x = angleAxis[0];
  const double y = angleAxis[1];
  const double z = angleAxis[2];
  const double angle = std::sqrt(x * x + y * y + z * z);
  if (angle < 1e-12) return {};
  const double scale = std::sin(angle / 2.0) / angle;
  return {std::cos(angle / 2.0), x * scale, y * scale, z * scale};
}

std::array<float, 3> AngleAxisFromQuaternion(const TQuaternion& rotation) {
  // The same rotation with a non-negative real part keeps the angle within [0, pi].
  TQuaternion q = rotation;
  if (q.W < 0.0) q = {-q.W, -q.X, -q.Y, -q.Z};
  const double sinHalf = std::sqrt(q.X * q.X + q.Y * q.Y + q.Z * q.Z);
  if (sinHalf < 1e-12) return {0.0f, 0.0f, 0.0f};
  const double angle = 2.0 * std::atan2(sinHalf, q.W);
  const double scale = angle / sinHalf;
  return {static_cast<float>(q.X * scale), static_cast<float>(q.Y * scale), static_cast<float>(q.Z * scale)};
}

TVector3 Rotate(const TQuaternion& q, const TVector3& v) {
  // v + 2w (u x v) + 2 u x (u x v), u the imaginary part.
  const TVector3 u = {q.X, q.Y, q.Z};
  const TVector3 t = {2.0 * (u[1] * v[2] - u[2] * v[1]), 2.0 * (u[2] * v[0] - u[0] * v[2]),
                      2.0 * (u[0] * v[1] - u[1] * v[0])};
  return {v[0] + q.W * t[0] + (u[1] * t[2] - u[2] * t[1]), v[1] + q.W * t[1] + (u[2] * t[0] - u[0] * t[2]),
          v[2] + q.W * t[2] + (u[0] * t[1] - u[1] * t[0])};
}

TQuaternion BodyOrientation(double latitudeDeg, double longitudeDeg, double headingDeg, double pitchDeg,
                            double bankDeg) {
  // ECEF to the local north-east-down axes: turn about z by the longitude, then about the new y
  // by -(90 degrees + latitude).
  const double halfLon = 0.5 * longitudeDeg * kRadPerDeg;
  const double halfTilt = -0.25 * std::numbers::pi - 0.5 * latitudeDeg * kRadPerDeg;
  const TQuaternion toLocal = Multiply({std::cos(halfLon), 0.0, 0.0, std::sin(halfLon)},
                                       {std::cos(halfTilt), 0.0, std::sin(halfTilt), 0.0});
  // Local to body: heading about down, pitch about the new right, bank about the new forward.
  const double h = 0.5 * headingDeg * kRadPerDeg;
  const double p = 0.5 * pitchDeg * kRadPerDeg;
  const double b = 0.5 * bankDeg * kRadPerDeg;
  const TQuaternion attitude = Multiply(Multiply({std::cos(h), 0.0, 0.0, std::sin(h)}, {std::cos(p), 0.0, std::sin(p), 0.0}),
                                        {std::cos(b), std::sin(b), 0.0, 0.0});
  return Multiply(toLocal, attitude);
}

TGroundMotion GroundMotionOf(const TGeodetic& place, const std::array<float, 3>& orientationAngleAxis,
                             const std::array<float, 3>& bodyVelocityMps) {
  const TQuaternion orientation = QuaternionFromAngleAxis(orientationAngleAxis);
  const TLocalAxes axes = LocalAxes(place.LatitudeDeg, place.LongitudeDeg);
  const TVector3 nose = Rotate(orientation, {1.0, 0.0, 0.0});
  const TVector3 velocity =
      Rotate(orientation, {bodyVelocityMps[0], bodyVelocityMps[1], bodyVelocityMps[2]});
  const double north = Dot(velocity, axes.North);
  const double east = Dot(velocity, axes.East);
  TGroundMotion motion;
  motion.HeadingDeg = CompassDeg(Dot(nose, axes.East), Dot(nose, axes.North));
  motion.GroundSpeedKt = std::hypot(north, east) * kKtPerMps;
  motion.TrackDeg = motion.GroundSpeedKt < kStillBelowKt ? motion.HeadingDeg : CompassDeg(east, north);
  motion.VerticalSpeedFpm = Dot(velocity, axes.Up) * kFpmPerMps;
  return motion;
}

}  // namespace corvandel::multiplayer
