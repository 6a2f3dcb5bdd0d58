/*
 * Keeps one track per FlightGear AI aircraft, keyed by FlightGear id, and rebuilds the two traffic
 * tables from those tracks after each read. Update works in two passes over the read. The first
 * finds or creates each track, derives its state through fgrules, fills its listing and records
 * which runway the traffic is seen using (Observe). The second gives each aircraft a runway from
 * Decide, so every observation from the same read counts, and it logs additions and state changes.
 * Tracks absent from the read are then dropped, and BuildTables sorts the visible tracks by
 * distance into the ground and airborne tables; Hide, Show and Forget rebuild the tables at once.
 */
#include "corvandel-fgbridge/TFgTrafficMapper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvandel-fgbridge/FgGeometry.h"
#include "corvandel-fgbridge/FgTrafficRules.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"

namespace corvandel {

using namespace trafficstate;

namespace {

// How long a runway seen in use by FlightGear's traffic is taken as the one in use.
constexpr auto kObservationLifetime = std::chrono::minutes(30);
// What counts as rolling along or flying along a runway (metres).
constexpr double kRollAcrossM = 100.0;
// Observe passes these to fgrules::RunwayAlong as its across, before and after limits: the roll
// states use 100 m across and 300 m before, climb uses 300 m across and 2 NM after, and final uses
// 300 m across and kFinalNm before.
constexpr double kRollBeforeM = 300.0;
constexpr double kFlightAcrossM = 300.0;
constexpr double kClimbAfterM = 2.0 * fggeo::kMetresPerNm;
constexpr double kFinalBeforeM = fgrules::kFinalNm * fggeo::kMetresPerNm;
// A climb is only taken as showing a runway while the aircraft is at most this high above its
// departure airport. For an airport at 1000 ft, an aircraft at 2400 ft (1400 above) counts and one
// at 2600 ft does not.
constexpr double kInitialClimbHeightFt = 1500.0;
// Climbing aircraft this close to their departure airport still show its runway.
constexpr double kClimbRunwayNm = 10.0;

// Log label of the table that BuildTables puts a track of this state in.
std::string TableName(std::uint8_t state) {
  return TableOf(state) == TTable::Ground ? "ground" : "airborne";
}

// An empty field logs as "-" so that it never disappears from the line; any other text is escaped
// for the log.
std::string Shown(const std::string& text) {
  return text.empty() ? std::string("-") : TSimEventLog::Escape(text);
}

// Null for an empty code, a code that has not been looked up yet, or an airport FlightGear does
// not know. Callers then leave the distance and elevation inputs unset and assign no runway.
const TFgAirport* Known(const TFgAirports& airports, const std::string& icao) {
  if (icao.empty()) return nullptr;
  const auto found = airports.find(icao);
  return found != airports.end() && found->second.Known ? &found->second : nullptr;
}

}  // namespace

void TFgTrafficMapper::Update(const TFgWorldState& state, TClock::time_point now) {
  // A read without airports is treated as an empty map, so every lookup finds nothing.
  static const TFgAirports kNoAirports;
  const TFgAirports& airports = state.Airports ? *state.Airports : kNoAirports;
  // The wind is taken only when both values came; otherwise the last wind stays (initially 270
  // degrees at 0 kt) for RunwayAlong and WindRunway.
  if (state.Environment.WindFromDeg && state.Environment.WindSpeedKt) {
    WindFromDeg = *state.Environment.WindFromDeg;
    WindSpeedKt = *state.Environment.WindSpeedKt;
  }

  // First every aircraft's state, and what the traffic shows of the runways in use; then the runways.
  struct TMapped {
    // Track points into TracksByFgId and Aircraft points into state. Both stay valid through the
    // second loop, because inserting into a std::map moves no elements and erasing only happens
    // after that loop.
    TTrack* Track;
    const TFgAiAircraft* Aircraft;
    bool Added;
    std::uint8_t Previous;
    bool ArrivalSide;
  };
  std::vector<TMapped> mapped;
  mapped.reserve(state.Ai.Aircraft.size());
  // Ids in this read; they are sorted later so a binary search can find the tracks that left.
  std::vector<std::int32_t> seen;
  seen.reserve(state.Ai.Aircraft.size());
  for (const TFgAiAircraft& aircraft : state.Ai.Aircraft) {
    auto found = TracksByFgId.find(aircraft.Id);
    // The same id with another callsign drops the old track, and the aircraft gets a fresh track
    // and a new slot id below.
    if (found != TracksByFgId.end() && found->second.Callsign != aircraft.Callsign) {
      // Another aircraft under a known id: FlightGear was restarted behind our back.
      Log.Event("aircraft-left", "id=" + std::to_string(found->second.SlotId) +
                                     " callsign=" + Shown(found->second.Callsign) + " reason=replaced");
      TracksByFgId.erase(found);
      found = TracksByFgId.end();
    }
    const bool added = found == TracksByFgId.end();
    if (added) {
      TTrack track;
      // Slot ids are negative and count down: the first aircraft gets -1, the next -2.
      // NextSlotNumber wraps from INT32_MAX back to 1.
      track.SlotId = -NextSlotNumber;
      NextSlotNumber = NextSlotNumber == INT32_MAX ? 1 : NextSlotNumber + 1;
      track.FgId = aircraft.Id;
      track.Callsign = aircraft.Callsign;
      track.Departure = aircraft.Departure;
      track.Arrival = aircraft.Arrival;
      track.FirstLatitudeDeg = aircraft.LatitudeDeg;
      track.FirstLongitudeDeg = aircraft.LongitudeDeg;
      found = TracksByFgId.emplace(aircraft.Id, std::move(track)).first;
    }
    TTrack& track = found->second;
    seen.push_back(aircraft.Id);
    track.NodeIndex = aircraft.NodeIndex;
    // A change of departure or arrival starts a new leg. Moved, WasAirborne and the first position
    // are reset, so that DeriveState does not carry over what was seen on the previous leg.
    if (track.Departure != aircraft.Departure || track.Arrival != aircraft.Arrival) {
      // A new leg: what was seen of the last one no longer counts.
      track.Departure = aircraft.Departure;
      track.Arrival = aircraft.Arrival;
      track.Moved = false;
      track.WasAirborne = false;
      track.FirstLatitudeDeg = aircraft.LatitudeDeg;
      track.FirstLongitudeDeg = aircraft.LongitudeDeg;
    }
    // The absolute value is used because pushback gives negative speed. Moved latches once the
    // aircraft moves or once it lies more than kMovedMetres from where the leg was first seen.
    const bool stopped = std::abs(aircraft.SpeedKt) < fgrules::kStoppedKt;
    if (!stopped || fggeo::DistanceNm(track.FirstLatitudeDeg, track.FirstLongitudeDeg, aircraft.LatitudeDeg,
                                      aircraft.LongitudeDeg) *
                            fggeo::kMetresPerNm >
                        fgrules::kMovedMetres) {
      track.Moved = true;
    }
    // StoppedSince holds the start of the current stop and is cleared on any movement, so
    // StoppedSeconds measures only the present standstill.
    if (!stopped) {
      track.StoppedSince.reset();
    } else if (!track.StoppedSince) {
      track.StoppedSince = now;
    }

    fgrules::TPhaseInput input;
    input.SpeedKt = aircraft.SpeedKt;
    input.VerticalSpeedFps = aircraft.VerticalSpeedFps;
    input.AltitudeFt = aircraft.AltitudeFt;
    if (const TFgAirport* departure = Known(airports, track.Departure)) {
      input.DepartureDistanceNm = fggeo::DistanceNm(departure->LatitudeDeg, departure->LongitudeDeg,
                                                    aircraft.LatitudeDeg, aircraft.LongitudeDeg);
      input.DepartureElevationFt = departure->ElevationFt;
    }
    if (const TFgAirport* arrival = Known(airports, track.Arrival)) {
      input.ArrivalDistanceNm = fggeo::DistanceNm(arrival->LatitudeDeg, arrival->LongitudeDeg,
                                                  aircraft.LatitudeDeg, aircraft.LongitudeDeg);
      input.ArrivalElevationFt = arrival->ElevationFt;
    }
    input.Moved = track.Moved;
    input.WasAirborne = track.WasAirborne;
    input.StoppedSeconds =
        track.StoppedSince ? std::chrono::duration<double>(now - *track.StoppedSince).count() : 0.0;
    // The state before this read is kept so the second pass can log a change.
    const std::uint8_t previous = track.State;
    track.State = fgrules::DeriveState(input);
    const bool onGround = fgrules::IsOnGround(input);
    const bool arrivalSide = onGround && fgrules::IsArrivalSide(input);
    // WasAirborne stays set until the leg changes.
    if (!onGround) track.WasAirborne = true;
    // Used by BuildTables to keep the nearest aircraft when a table overflows.
    track.DistanceToOwnNm = fggeo::DistanceNm(state.Own.LatitudeDeg, state.Own.LongitudeDeg,
                                              aircraft.LatitudeDeg, aircraft.LongitudeDeg);

    TTrafficListing& listing = track.Listing;
    listing.Entry.Id = track.SlotId;
    listing.Entry.LatitudeDeg = static_cast<float>(aircraft.LatitudeDeg);
    listing.Entry.LongitudeDeg = static_cast<float>(aircraft.LongitudeDeg);
    listing.Entry.AltitudeFt = static_cast<float>(aircraft.AltitudeFt);
    listing.Entry.Heading = wire::EncodeHeading(aircraft.HeadingDeg);
    // Without a callsign the ATC id is built from FlightGear's id: id 42 shows as "FG42".
    listing.Entry.ATCId = track.Callsign.empty() ? "FG" + std::to_string(track.FgId) : track.Callsign;
    listing.Entry.State = track.State;
    listing.Entry.COM1 = 0;
    listing.Supplement.Departure = track.Departure;
    listing.Supplement.Destination = track.Arrival;
    // Observation happens here and runway assignment in the second loop, so every aircraft of this
    // read has been observed before any runway is decided.
    Observe(track, aircraft, airports, now);
    mapped.push_back(TMapped{&track, &aircraft, added, previous, arrivalSide});
  }

  for (const TMapped& entry : mapped) {
    TTrack& track = *entry.Track;
    AssignRunway(track, *entry.Aircraft, airports, entry.ArrivalSide, now);
    if (entry.Added) {
      Log.Event("aircraft-added", "id=" + std::to_string(track.SlotId) + " fg-id=" + std::to_string(track.FgId) +
                                      " callsign=" + Shown(track.Callsign) + " from=" + Shown(track.Departure) +
                                      " to=" + Shown(track.Arrival) + " state=" + StateName(track.State) +
                                      " table=" + TableName(track.State));
    } else if (entry.Previous != track.State) {
      Log.Event("aircraft-state", "id=" + std::to_string(track.SlotId) + " callsign=" + Shown(track.Callsign) +
                                      " state=" + StateName(track.State) + " table=" + TableName(track.State));
    }
  }

  // Tracks not listed in this read are erased and logged as left; this also ends hidden tracks
  // once FlightGear drops them.
  std::sort(seen.begin(), seen.end());
  for (auto it = TracksByFgId.begin(); it != TracksByFgId.end();) {
    if (std::binary_search(seen.begin(), seen.end(), it->first)) {
      ++it;
      continue;
    }
    Log.Event("aircraft-left", "id=" + std::to_string(it->second.SlotId) + " callsign=" + Shown(it->second.Callsign));
    it = TracksByFgId.erase(it);
  }
  BuildTables();
}

// NextSlotNumber is not reset, so aircraft seen afterwards keep getting new slot ids. BuildTables
// also logs table-full if a left-out count drops back to 0.
void TFgTrafficMapper::Forget() {
  TracksByFgId.clear();
  Runways.clear();
  BuildTables();
}

// A linear search, because the map is keyed by FlightGear id and not by slot id.
const TFgTrafficMapper::TTrack* TFgTrafficMapper::FindBySlotId(std::int32_t slotId) const {
  for (const auto& [fgId, track] : TracksByFgId) {
    if (track.SlotId == slotId) return &track;
  }
  return nullptr;
}

// Returns the last decision Decide logged, or an empty TRunwaysInUse for an airport never decided.
TFgTrafficMapper::TRunwaysInUse TFgTrafficMapper::RunwaysInUse(const std::string& icao) const {
  const auto found = Runways.find(icao);
  return found == Runways.end() ? TRunwaysInUse{} : found->second.Logged;
}

// The tables are rebuilt at once, so the hidden aircraft leaves them before the next read.
bool TFgTrafficMapper::Hide(std::int32_t slotId) {
  for (auto& [fgId, track] : TracksByFgId) {
    if (track.SlotId != slotId) continue;
    track.Hidden = true;
    BuildTables();
    return true;
  }
  return false;
}

// An unknown slot id is ignored.
void TFgTrafficMapper::Show(std::int32_t slotId) {
  for (auto& [fgId, track] : TracksByFgId) {
    if (track.SlotId != slotId) continue;
    track.Hidden = false;
    BuildTables();
    return;
  }
}

void TFgTrafficMapper::Observe(const TTrack& track, const TFgAiAircraft& aircraft, const TFgAirports& airports,
                               TClock::time_point now) {
  // Only take-off roll and climb (at the departure airport) and final and landing roll (at the
  // arrival airport) say anything about the runway in use.
  const bool departing = track.State == kTakeOffRoll || track.State == kClimb;
  const bool arriving = track.State == kFinal || track.State == kLandingRoll;
  if (!departing && !arriving) return;
  const TFgAirport* airport = Known(airports, departing ? track.Departure : track.Arrival);
  if (airport == nullptr) return;
  const TFgRunway* runway = nullptr;
  const auto along = [&](double across, double before, double after) {
    return fgrules::RunwayAlong(*airport, aircraft.LatitudeDeg, aircraft.LongitudeDeg, aircraft.HeadingDeg,
                                across, before, after, WindFromDeg, WindSpeedKt);
  };
  switch (track.State) {
    case kTakeOffRoll:
    case kLandingRoll:
      runway = along(kRollAcrossM, kRollBeforeM, 0.0);
      break;
    case kClimb:
      if (aircraft.AltitudeFt - airport->ElevationFt <= kInitialClimbHeightFt)
        runway = along(kFlightAcrossM, 0.0, kClimbAfterM);
      break;
    case kFinal:
      runway = along(kFlightAcrossM, kFinalBeforeM, 0.0);
      break;
    default:
      break;
  }
  if (runway == nullptr) return;
  // The newest observation replaces the earlier one for that airport and direction.
  TAirportRunways& use = Runways[airport->ICAO];
  if (departing) {
    use.ObservedDeparture = runway->Ident;
    use.DepartureSeen = now;
  } else {
    use.ObservedArrival = runway->Ident;
    use.ArrivalSeen = now;
  }
}

// Fresh observations (up to 30 minutes old) win over the wind. If only one direction is fresh, it
// serves both: a departure on "26" seen 5 minutes ago with an arrival seen 40 minutes ago gives
// "26" for both, source "observed". With no fresh observation and no wind runway, the result is
// empty with an empty Source.
TFgTrafficMapper::TRunwaysInUse TFgTrafficMapper::Decide(const TFgAirport& airport, TClock::time_point now) {
  TAirportRunways& use = Runways[airport.ICAO];
  const auto fresh = [now](const std::optional<TClock::time_point>& seen) {
    return seen && now - *seen <= kObservationLifetime;
  };
  TRunwaysInUse decided;
  const std::string departure = fresh(use.DepartureSeen) ? use.ObservedDeparture : std::string();
  const std::string arrival = fresh(use.ArrivalSeen) ? use.ObservedArrival : std::string();
  if (!departure.empty() || !arrival.empty()) {
    decided.Departures = departure.empty() ? arrival : departure;
    decided.Arrivals = arrival.empty() ? departure : arrival;
    decided.Source = "observed";
  } else if (const TFgRunway* runway = fgrules::WindRunway(airport, WindFromDeg, WindSpeedKt)) {
    decided.Departures = decided.Arrivals = runway->Ident;
    decided.Source = "wind";
  }
  // Logs only when the decision changes, so repeated reads do not repeat the event.
  if (!(decided == use.Logged)) {
    use.Logged = decided;
    Log.Event("runways-in-use", "airport=" + TSimEventLog::Escape(airport.ICAO) +
                                    " departures=" + Shown(decided.Departures) +
                                    " arrivals=" + Shown(decided.Arrivals) + " source=" + Shown(decided.Source));
  }
  return decided;
}

void TFgTrafficMapper::AssignRunway(TTrack& track, const TFgAiAircraft& aircraft, const TFgAirports& airports,
                                    bool arrivalSide, TClock::time_point now) {
  std::string ident;
  const std::uint8_t state = track.State;
  // Aircraft parked at their arrival airport wait for nothing.
  const bool groundDeparture = state <= kTakeOffRoll && !arrivalSide;
  if (groundDeparture || state == kClimb) {
    if (const TFgAirport* departure = Known(airports, track.Departure)) {
      // A climbing aircraft shows the departure runway only within 10 NM of its departure airport.
      const bool close = state != kClimb || fggeo::DistanceNm(departure->LatitudeDeg, departure->LongitudeDeg,
                                                              aircraft.LatitudeDeg,
                                                              aircraft.LongitudeDeg) <= kClimbRunwayNm;
      if (close) ident = Decide(*departure, now).Departures;
    }
  } else if (state == kInitialApproach || state == kFinal || state == kLandingRoll) {
    if (const TFgAirport* arrival = Known(airports, track.Arrival)) ident = Decide(*arrival, now).Arrivals;
  }
  std::uint8_t number = 0;
  std::uint8_t designator = 0;
  // No runway, or an ident ParseRunwayIdent rejects, gives number and designator 0.
  if (ident.empty() || !fgrules::ParseRunwayIdent(ident, number, designator)) number = designator = 0;
  track.Listing.Supplement.RunwayNumber = number;
  track.Listing.Supplement.RunwayDesignator = designator;
}

void TFgTrafficMapper::BuildTables() {
  std::vector<const TTrack*> ground;
  std::vector<const TTrack*> airborne;
  for (const auto& [fgId, track] : TracksByFgId) {
    if (track.Hidden) continue;
    (TableOf(track.State) == TTable::Ground ? ground : airborne).push_back(&track);
  }
  // Sorts by distance to the own aircraft, nearest first. On equal distance the larger slot id
  // comes first: slot -1 (created earlier) comes before -2.
  const auto fill = [](std::vector<const TTrack*>& tracks, TTrafficTable& table) {
    // The nearest ones to the own aircraft when there are more than the table holds.
    std::sort(tracks.begin(), tracks.end(), [](const TTrack* a, const TTrack* b) {
      return a->DistanceToOwnNm != b->DistanceToOwnNm ? a->DistanceToOwnNm < b->DistanceToOwnNm
                                                      : a->SlotId > b->SlotId;
    });
    // Clearing first leaves no entries from the previous build behind unused slots.
    table = TTrafficTable{};
    const std::size_t listed = std::min(tracks.size(), table.size());
    for (std::size_t i = 0; i < listed; ++i)
      table[i] = tracks[i]->Listing;
    // How many tracks did not fit.
    return tracks.size() - listed;
  };
  const std::size_t leftOutGround = fill(ground, GroundTable);
  const std::size_t leftOutAirborne = fill(airborne, AirborneTable);
  // table-full is logged only when a left-out count changes, including when it returns to 0.
  for (const auto& [name, now, before] : {std::tuple{"ground", leftOutGround, &LeftOutGround},
                                          std::tuple{"airborne", leftOutAirborne, &LeftOutAirborne}}) {
    if (now == *before) continue;
    *before = now;
    Log.Event("table-full", std::string("table=") + name + " left-out=" + std::to_string(now));
  }
}

}  // namespace corvandel
