#pragma once

// Distances and directions on the earth for the bridge's rules, on a sphere (great circle) and, near
// a point, on the local plane.

namespace corvandel::fggeo {

inline constexpr double kMetresPerNm = 1852.0;
inline constexpr double kFeetPerMetre = 3.2808399;

double DistanceNm(double latitude1Deg, double longitude1Deg, double latitude2Deg, double longitude2Deg);
// Initial true course from the first point to the second, 0 to 360.
double BearingDeg(double latitude1Deg, double longitude1Deg, double latitude2Deg, double longitude2Deg);
// The signed difference of two headings, -180 to 180.
double TurnDeg(double fromDeg, double toDeg);

// Where a point lies against a line through `origin` along `courseDeg`, in metres on the local plane:
// along the course (negative behind the origin) and across it (positive to the right).
struct TLineOffset {
  double AlongM = 0.0;
  double AcrossM = 0.0;
};
TLineOffset OffsetFromLine(double originLatitudeDeg, double originLongitudeDeg, double courseDeg,
                           double latitudeDeg, double longitudeDeg);

}  // namespace corvandel::fggeo
