/*
 * Derives an AI aircraft's ground or air table, its flight-phase code and its runway from what
 * FlightGear reports, using the thresholds in the header. IsOnGround picks the table,
 * IsArrivalSide splits the ground phases, and DeriveState combines both with speed and vertical
 * speed into a trafficstate code. Runways are picked either by FlightGear's wind weighting
 * (WindRunway, scored by the file-local Quality) or by an aircraft's position along an aligned
 * runway (RunwayAlong), which falls back on WindRunway. The functions keep no state; the caller
 * carries Moved, WasAirborne and StoppedSeconds from one read to the next.
 */
#include "corvandel-fgbridge/FgTrafficRules.h"

#include <cmath>
#include <vector>

#include "corvandel-fgbridge/FgGeometry.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"

namespace corvandel::fgrules {

using namespace trafficstate;

namespace {

// FlightGear's runway search weights (its defaults.xml, /sim/airport/runways/search).
constexpr double kLengthWeight = 0.01;
constexpr double kWidthWeight = 0.01;
constexpr double kSurfaceWeight = 10.0;
constexpr double kDeviationWeight = 1.0;
// Used in place of the wind direction when the wind speed is zero or less.
constexpr double kCalmWindFromDeg = 270.0;

// A missing distance (an airport FlightGear does not know) is never near; exactly 5 nm is near.
bool Near(const std::optional<double>& distanceNm) {
  return distanceNm && *distanceNm <= kNearAirportNm;
}

int SurfaceScore(const std::string& surface) {
  if (surface == "asphalt" || surface == "concrete") return 3;
  if (surface == "gravel" || surface == "lakebed") return 2;
  return 1;
}

// Higher is better: the weighted length, width and surface divided by the absolute turn between
// the runway heading and `headingDeg`. The 1e-20 avoids dividing by zero and gives an exactly
// aligned runway an overwhelming score. Example: 3000 m by 45 m asphalt, 20 degrees off: (30 +
// 0.45 + 30) / 20 = 3.02.
double Quality(const TFgRunway& runway, double headingDeg) {
  const double good = runway.LengthM * kLengthWeight + runway.WidthM * kWidthWeight +
                      SurfaceScore(runway.Surface) * kSurfaceWeight;
  const double bad = std::abs(kDeviationWeight * fggeo::TurnDeg(runway.HeadingDeg, headingDeg)) + 1e-20;
  return good / bad;
}

}  // namespace

// Order matters: a slow aircraft is on the ground even while climbing or sinking, and only a
// faster one is put in the air by 2 ft/s or more. A negative (pushback) speed is below 50 and so
// always on the ground.
bool IsOnGround(const TPhaseInput& input) {
  if (input.SpeedKt < kGroundSpeedKt) return true;
  if (std::abs(input.VerticalSpeedFps) >= kGroundVerticalSpeedFps) return false;
  // Low and level at an airport: rolling on its runway.
  const auto low = [&](const std::optional<double>& distance, const std::optional<double>& elevation) {
    return Near(distance) && elevation && std::abs(input.AltitudeFt - *elevation) <= kGroundHeightFt;
  };
  return low(input.DepartureDistanceNm, input.DepartureElevationFt) ||
         low(input.ArrivalDistanceNm, input.ArrivalElevationFt);
}

// Having been seen airborne decides arrival; otherwise a near departure airport wins over a near
// arrival airport, and with neither near the aircraft counts as departing.
bool IsArrivalSide(const TPhaseInput& input) {
  if (input.WasAirborne) return true;
  if (Near(input.DepartureDistanceNm)) return false;
  return Near(input.ArrivalDistanceNm);
}

std::uint8_t DeriveState(const TPhaseInput& input) {
  const double speed = input.SpeedKt;
  if (IsOnGround(input)) {
    // Arrival side, for example: 40 kt is the landing roll; 0.5 kt after moving is taxi-in until
    // stopped for 60 s, then parked; an aircraft that never moved is parked at once.
    const bool stopped = std::abs(speed) < kStoppedKt;
    if (IsArrivalSide(input)) {
      if (speed >= kRollKt) return kLandingRoll;
      if (stopped && (!input.Moved || input.StoppedSeconds >= kParkedAfterSeconds)) return kParked;
      return kTaxiIn;
    }
    // Departure side: 1 kt or more backwards is pushback; stopped after moving is taxi-out
    // (holding), stopped without ever moving is parked; 35 kt or more is the take-off roll.
    if (speed <= -kStoppedKt) return kPushbackBack;
    if (stopped) return input.Moved ? kTaxiOut : kParked;
    return speed >= kRollKt ? kTakeOffRoll : kTaxiOut;
  }
  const double vertical = input.VerticalSpeedFps;
  // Needs both arrival distance and elevation, and anything below a 5 ft/s climb, so level flight
  // counts. Final is tested first because its box lies inside the approach box: 6 nm out at 2500
  // ft over the field is final, 20 nm at 8000 ft is initial approach.
  if (vertical < kClimbFps && input.ArrivalDistanceNm && input.ArrivalElevationFt) {
    const double height = input.AltitudeFt - *input.ArrivalElevationFt;
    if (*input.ArrivalDistanceNm <= kFinalNm && height <= kFinalHeightFt) return kFinal;
    if (*input.ArrivalDistanceNm <= kApproachNm && height <= kApproachHeightFt) return kInitialApproach;
  }
  if (vertical >= kClimbFps) return kClimb;
  if (vertical <= -kClimbFps) return kDescent;
  return kCruise;
}

// Takes at most two leading digits: "08R" gives 8 with "R" left for wire::ParseDesignator. No
// leading digit, or a value outside 1 to 36, fails; the outputs are written only on success.
bool ParseRunwayIdent(std::string_view ident, std::uint8_t& number, std::uint8_t& designator) {
  std::size_t digits = 0;
  while (digits < ident.size() && digits < 2 && ident[digits] >= '0' && ident[digits] <= '9')
    ++digits;
  if (digits == 0) return false;
  const int value = digits == 1 ? ident[0] - '0' : (ident[0] - '0') * 10 + (ident[1] - '0');
  if (value < 1 || value > 36) return false;
  std::uint8_t code = wire::kDesignatorNone;
  if (!wire::ParseDesignator(ident.substr(digits), code)) return false;
  number = static_cast<std::uint8_t>(value);
  designator = code;
  return true;
}

// Strict greater-than keeps the first of equally scored runways; an empty runway list gives null.
const TFgRunway* WindRunway(const TFgAirport& airport, double windFromDeg, double windSpeedKt) {
  const double heading = windSpeedKt > 0.0 ? windFromDeg : kCalmWindFromDeg;
  const TFgRunway* best = nullptr;
  double bestQuality = 0.0;
  for (const TFgRunway& runway : airport.Runways) {
    const double quality = Quality(runway, heading);
    if (quality > bestQuality) {
      bestQuality = quality;
      best = &runway;
    }
  }
  return best;
}

const TFgRunway* RunwayAlong(const TFgAirport& airport, double latitudeDeg, double longitudeDeg,
                             double headingDeg, double acrossM, double beforeM, double afterM,
                             double windFromDeg, double windSpeedKt) {
  const TFgRunway* best = nullptr;
  double bestAcross = 0.0;
  TFgAirport parallels;  // aligned runways without thresholds
  for (const TFgRunway& runway : airport.Runways) {
    // Runways more than 15 degrees off the aircraft's heading are never candidates.
    if (std::abs(fggeo::TurnDeg(runway.HeadingDeg, headingDeg)) > kAlignedDeg) continue;
    if (!runway.HasThreshold) {
      parallels.Runways.push_back(runway);
      continue;
    }
    const fggeo::TLineOffset offset = fggeo::OffsetFromLine(
        runway.ThresholdLatitudeDeg, runway.ThresholdLongitudeDeg, runway.HeadingDeg, latitudeDeg, longitudeDeg);
    // Across is checked both ways from the centre line; along must lie between -beforeM and the
    // runway length plus afterM.
    if (std::abs(offset.AcrossM) > acrossM || offset.AlongM < -beforeM || offset.AlongM > runway.LengthM + afterM)
      continue;
    // Of several fitting runways, the one closest to its centre line wins.
    if (best == nullptr || std::abs(offset.AcrossM) < bestAcross) {
      best = &runway;
      bestAcross = std::abs(offset.AcrossM);
    }
  }
  // Runways with thresholds come first: the wind decides among the parallels only when no
  // threshold runway fits.
  if (best != nullptr || parallels.Runways.empty()) return best;
  const TFgRunway* chosen = WindRunway(parallels, windFromDeg, windSpeedKt);
  if (chosen == nullptr) return nullptr;
  // `chosen` points into the local `parallels`, which is destroyed on return, so the runway of
  // `airport` with the same Ident is returned instead; with duplicate idents the first wins.
  for (const TFgRunway& runway : airport.Runways) {
    if (runway.Ident == chosen->Ident) return &runway;
  }
  return nullptr;
}

}  // namespace corvandel::fgrules
