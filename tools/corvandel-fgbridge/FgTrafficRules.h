#pragma once

// The rules that turn what FlightGear gives about an AI aircraft into what the console expects of
// a simulator's traffic tables. FlightGear has no ground flag, no flight phase and no runway for its
// AI aircraft: the bridge derives them from speed, vertical speed, altitude against the airports'
// elevations, the distances to the departure and arrival airports, and what it saw of the aircraft
// before (whether it moved, whether it flew). The README lists the rules.

#include <cstdint>
#include <optional>
#include <string_view>

#include "corvandel-fgbridge/TFgWorldState.h"

namespace corvandel::fgrules {

// Below this speed an aircraft is on the ground, whatever else it reports (FlightGear's airliners
// lift off above 120 kt and land above 110 kt).
inline constexpr double kGroundSpeedKt = 50.0;
// Near an airport, this low over its elevation and this level, an aircraft is on the ground.
inline constexpr double kNearAirportNm = 5.0;
inline constexpr double kGroundHeightFt = 100.0;
inline constexpr double kGroundVerticalSpeedFps = 2.0;
// Speeds on the ground: stopped below kStoppedKt, rolling for take-off or after landing from
// kRollKt (FlightGear taxies at 15 to 25 kt).
inline constexpr double kStoppedKt = 1.0;
inline constexpr double kRollKt = 35.0;
// Climbing or descending beyond 300 ft/min.
inline constexpr double kClimbFps = 5.0;
// Approach and final: within these distances of the arrival airport and heights over it, not climbing.
inline constexpr double kApproachNm = 30.0;
inline constexpr double kApproachHeightFt = 10000.0;
inline constexpr double kFinalNm = 8.0;
inline constexpr double kFinalHeightFt = 3000.0;
// An arrived aircraft stopped this long stands at its gate.
inline constexpr double kParkedAfterSeconds = 60.0;
// An aircraft has moved once it rolled or is this far from where it was first seen.
inline constexpr double kMovedMetres = 20.0;

// What the state of one aircraft is derived from.
struct TPhaseInput {
  double SpeedKt = 0.0;
  double VerticalSpeedFps = 0.0;
  double AltitudeFt = 0.0;
  // Distances to and elevations of the departure and arrival airports, where FlightGear knows them.
  std::optional<double> DepartureDistanceNm;
  std::optional<double> DepartureElevationFt;
  std::optional<double> ArrivalDistanceNm;
  std::optional<double> ArrivalElevationFt;
  bool Moved = false;        // it rolled since the bridge first saw it
  bool WasAirborne = false;  // the bridge saw it in the air
  double StoppedSeconds = 0.0;  // how long it has been stopped (0 while moving)
};

// On the ground (ground table) or in the air.
bool IsOnGround(const TPhaseInput& input);
// The state code (simlink/TrafficState.h) for the input.
std::uint8_t DeriveState(const TPhaseInput& input);
// On the ground, the aircraft is arriving (landed, rolling out, taxiing in or parked after arrival)
// rather than departing.
bool IsArrivalSide(const TPhaseInput& input);

// "08R" as runway number 8 and designator R; false for texts that are not runway idents (the
// number 1 to 36, optionally L, R or C).
bool ParseRunwayIdent(std::string_view ident, std::uint8_t& number, std::uint8_t& designator);

// The runway FlightGear itself picks for an airport without a runway-use file: the wind direction
// (west, 270, when calm) against each runway's heading, weighted with length, width and surface as
// its defaults weigh them. Null when the airport has no runways.
const TFgRunway* WindRunway(const TFgAirport& airport, double windFromDeg, double windSpeedKt);

// The runway end an aircraft rolls or flies along: its heading within kAlignedDeg of the runway's and,
// where FlightGear gives the threshold, its position within `acrossM` of the centre line, between
// `beforeM` ahead of the threshold and `afterM` past the far end. Among parallels without thresholds
// the wind decides. Null when none fits.
inline constexpr double kAlignedDeg = 15.0;
const TFgRunway* RunwayAlong(const TFgAirport& airport, double latitudeDeg, double longitudeDeg,
                             double headingDeg, double acrossM, double beforeM, double afterM,
                             double windFromDeg, double windSpeedKt);

}  // namespace corvandel::fgrules
