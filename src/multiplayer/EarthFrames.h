#pragma once

// Positions and motion on the WGS 84 ellipsoid as the multiplayer protocol carries them: earth-
// centred earth-fixed (ECEF) coordinates in metres, and an orientation as an angle-axis vector
// (the rotation from the ECEF axes to the body axes: x forward, y right, z down) with the body's
// velocity in body axes.

#include <array>

namespace corvandel::multiplayer {

inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kMetresPerNm = 1852.0;

using TVector3 = std::array<double, 3>;

struct TGeodetic {
  double LatitudeDeg = 0.0;
  double LongitudeDeg = 0.0;  // [-180, 180]
  double AltitudeM = 0.0;     // above the ellipsoid
};

TVector3 GeodeticToEcef(const TGeodetic& geodetic);
// Exact to well under a millimetre anywhere near the earth's surface.
TGeodetic EcefToGeodetic(const TVector3& ecef);

// A rotation as a unit quaternion (W the real part).
struct TQuaternion {
  double W = 1.0;
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};

// The rotation whose axis is `angleAxis` and whose angle is its length (radians).
TQuaternion QuaternionFromAngleAxis(const std::array<float, 3>& angleAxis);
std::array<float, 3> AngleAxisFromQuaternion(const TQuaternion& rotation);
// `vector` (in the rotated axes) expressed in the original axes.
TVector3 Rotate(const TQuaternion& rotation, const TVector3& vector);

// The orientation of a body at a place with the given heading, pitch and bank (degrees), as the
// rotation from the ECEF axes to its body axes.
TQuaternion BodyOrientation(double latitudeDeg, double longitudeDeg, double headingDeg, double pitchDeg,
                            double bankDeg);

// How a body moves over the ground at its place.
struct TGroundMotion {
  double HeadingDeg = 0.0;        // where its nose points, [0, 360)
  double GroundSpeedKt = 0.0;
  double TrackDeg = 0.0;          // direction of motion over the ground, [0, 360); the heading when still
  double VerticalSpeedFpm = 0.0;  // up positive
};

// Ground speed below this leaves the track at the heading: a still aircraft has no track.
inline constexpr double kStillBelowKt = 1.0;

TGroundMotion GroundMotionOf(const TGeodetic& place, const std::array<float, 3>& orientationAngleAxis,
                             const std::array<float, 3>& bodyVelocityMps);

}  // namespace corvandel::multiplayer
