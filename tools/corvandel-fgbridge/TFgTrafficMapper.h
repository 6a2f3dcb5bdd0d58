#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "corvandel-fgbridge/TFgWorldState.h"
#include "simlink/TSimEventLog.h"
#include "simlink/TWorldSnapshot.h"

namespace corvandel {

// Turns FlightGear's AI aircraft, read after read, into the two traffic tables: each FlightGear
// aircraft keeps one negative slot id while the bridge sees it (ids are never given twice, so that a
// console never mistakes a new aircraft for one it saw before), its state is derived from what
// FlightGear gives and what the mapper saw of it before (fgrules), and aircraft waiting to depart or
// approaching carry the runway in use. The events are logged: "aircraft-added", "aircraft-state",
// "aircraft-left", "runways-in-use", "table-full". Not thread-safe; portable.
class TFgTrafficMapper {
 public:
  using TClock = std::chrono::steady_clock;

  // What the mapper knows of one FlightGear aircraft.
  struct TTrack {
    std::int32_t SlotId = 0;  // negative
    std::int32_t FgId = 0;
    int NodeIndex = 0;
    std::string Callsign;
    std::string Departure;
    std::string Arrival;
    double FirstLatitudeDeg = 0.0;
    double FirstLongitudeDeg = 0.0;
    bool Moved = false;
    bool WasAirborne = false;
    std::optional<TClock::time_point> StoppedSince;
    std::uint8_t State = 0;
    bool Hidden = false;  // a removal is on its way: kept out of the tables
    TTrafficListing Listing;
    double DistanceToOwnNm = 0.0;
  };

  // The runway in use at one airport, and where it comes from.
  struct TRunwaysInUse {
    std::string Departures;  // runway ident, "" when unknown
    std::string Arrivals;
    std::string Source;  // "observed" (FlightGear's traffic was seen using it) or "wind"
    bool operator==(const TRunwaysInUse&) const = default;
  };

  explicit TFgTrafficMapper(TSimEventLog& log) : Log(log) {}

  // Maps a read taken at `now` and rebuilds the tables.
  void Update(const TFgWorldState& state, TClock::time_point now);
  // FlightGear went away: the tables empty, and aircraft seen afterwards get new slot ids.
  void Forget();

  const TTrafficTable& Ground() const { return GroundTable; }
  const TTrafficTable& Airborne() const { return AirborneTable; }
  const TTrack* FindBySlotId(std::int32_t slotId) const;
  const std::map<std::int32_t, TTrack>& Tracks() const { return TracksByFgId; }
  // The runways in use at an airport, as last decided (empty when none was needed yet).
  TRunwaysInUse RunwaysInUse(const std::string& icao) const;

  // A removal was asked for: the aircraft leaves the tables at once and stays out until Show (the
  // removal failed) or until FlightGear no longer lists it. False for an unknown slot id.
  bool Hide(std::int32_t slotId);
  void Show(std::int32_t slotId);

 private:
  struct TAirportRunways {
    TRunwaysInUse Logged;
    std::string ObservedDeparture;
    std::optional<TClock::time_point> DepartureSeen;
    std::string ObservedArrival;
    std::optional<TClock::time_point> ArrivalSeen;
  };

  void Observe(const TTrack& track, const TFgAiAircraft& aircraft, const TFgAirports& airports,
               TClock::time_point now);
  TRunwaysInUse Decide(const TFgAirport& airport, TClock::time_point now);
  void AssignRunway(TTrack& track, const TFgAiAircraft& aircraft, const TFgAirports& airports,
                    bool arrivalSide, TClock::time_point now);
  void BuildTables();

  TSimEventLog& Log;
  std::map<std::int32_t, TTrack> TracksByFgId;
  std::map<std::string, TAirportRunways> Runways;
  std::int32_t NextSlotNumber = 1;
  double WindFromDeg = 270.0;
  double WindSpeedKt = 0.0;
  TTrafficTable GroundTable{};
  TTrafficTable AirborneTable{};
  std::size_t LeftOutGround = 0;
  std::size_t LeftOutAirborne = 0;
};

}  // namespace corvandel
