#pragma once

// Distances, bearings and positions on the earth, north and east positive: over a sphere for the
// importer's radii anywhere on earth, and over the WGS 84 ellipsoid for the few kilometres of a
// runway, where lengths should come out as surveyed.

namespace corvandel {

inline constexpr double kMetresPerNm = 1852.0;
inline constexpr double kMetresPerFoot = 0.3048;
// The earth's mean radius.
inline constexpr double kEarthRadiusNm = 6371008.8 / kMetresPerNm;

struct TGeoPoint {
  double LatitudeDeg = 0.0;
  double LongitudeDeg = 0.0;
};

// Great-circle distance on the sphere.
double DistanceNm(const TGeoPoint& from, const TGeoPoint& to);
// Initial true bearing on the sphere from one point towards the other, in [0, 360); 0 when they
// coincide.
double InitialBearingDeg(const TGeoPoint& from, const TGeoPoint& to);

// Distance on the WGS 84 ellipsoid between two points a few kilometres apart, from the radii of
// curvature at their middle latitude (good to a millimetre per kilometre at runway lengths).
double RunwayDistanceM(const TGeoPoint& from, const TGeoPoint& to);
// True bearing on the ellipsoid from one such point towards the other, in [0, 360); 0 when they
// coincide.
double RunwayBearingDeg(const TGeoPoint& from, const TGeoPoint& to);
// The point metres away from from along bearingDeg, for runway distances; its longitude is
// brought into [-180, 180].
TGeoPoint RunwayOffset(const TGeoPoint& from, double bearingDeg, double metres);

}  // namespace corvandel
