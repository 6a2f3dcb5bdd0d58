/*
 * Keeps a short time-stamped position history per aircraft and derives motion from it. Remember
 * adds points, replacing one of the same time and dropping the oldest when full; Predict and
 * GroundVelocity use only the oldest and newest points, converting day times to seconds.
 */
#include "traffic/TAircraft.h"

#include <cmath>
#include <numbers>

namespace corvandel {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Positions closer in time than this give no speed.
constexpr double kMinimumSpanSeconds = 0.5;

}  // namespace

void TAircraft::Remember(double latitude, double longitude, double time) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) return;
  // A repeat of the same time replaces the newest point, so one poll never counts twice.
  if (Count > 0 && History[Count - 1].Time == time) {
    History[Count - 1] = {latitude, longitude, time};
    return;
  }
  if (Count == kHistoryLength) {
    for (std::size_t i = 1; i < kHistoryLength; ++i)
      History[i - 1] = History[i];
    --Count;
  }
  History[Count++] = {latitude, longitude, time};
}

bool TAircraft::Predict(double seconds, double& latitude, double& longitude) const {
  if (Count < 2) return false;
  const TTrackPoint& oldest = History[0];
  const TTrackPoint& newest = History[Count - 1];
  const double span = (newest.Time - oldest.Time) * kSecondsPerDay;
  // The negated test also rejects a NaN span: 0.3 seconds apart gives false.
  if (!(span >= kMinimumSpanSeconds)) return false;
  // Linear extrapolation: a 30 second span and 60 seconds ahead give factor 2, twice the recorded
  // displacement.
  const double factor = seconds / span;
  latitude = newest.Latitude + (newest.Latitude - oldest.Latitude) * factor;
  longitude = newest.Longitude + (newest.Longitude - oldest.Longitude) * factor;
  return std::isfinite(latitude) && std::isfinite(longitude);
}

bool TAircraft::GroundVelocity(double& speedKt, double& trackDeg) const {
  if (Count < 2) return false;
  const TTrackPoint& oldest = History[0];
  const TTrackPoint& newest = History[Count - 1];
  const double span = (newest.Time - oldest.Time) * kSecondsPerDay;
  if (!(span >= kMinimumSpanSeconds)) return false;
  const double north = (newest.Latitude - oldest.Latitude) * kNmPerDegreeLatitude;
  const double east = (newest.Longitude - oldest.Longitude) * NmPerDegreeLongitudeAt(oldest.Latitude);
  // Nautical miles per second times 3600 is knots: 1 nm north in 60 seconds gives 60 kt.
  speedKt = std::hypot(north, east) / span * 3600.0;
  // atan2(east, north) gives 0 for north and 90 for east; west comes out negative and becomes 270.
  trackDeg = std::atan2(east, north) * 180.0 / std::numbers::pi;
  if (trackDeg < 0.0) trackDeg += 360.0;
  return std::isfinite(speedKt) && std::isfinite(trackDeg);
}

}  // namespace corvandel
