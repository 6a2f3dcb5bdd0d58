/*
 * Rebuilds the centre airport's departure, arrival and runway-queue lists from the aircraft
 * records on every Update call. Departures are sorted into runway groups, and each run of one
 * runway becomes a queue row. Arrivals are sorted by distance. The state-text helpers give the
 * lists' words for traffic state codes.
 */
#include "traffic/TFlightLists.h"

#include "radar/TAirport.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"
#include "traffic/TATC.h"

#include <algorithm>

namespace corvandel {

using namespace trafficstate;

// States below taxi-out all read as parked; states past the take-off roll give an empty text.
const char* TFlightLists::DepartureStateText(std::uint8_t state) {
  if (state < kTaxiOut) return "parked";
  if (state == kTaxiOut) return "taxiing out";
  if (state == kLinedUp) return "holding";
  if (state == kTakeOffRoll) return "taking off";
  return "";
}

const char* TFlightLists::ArrivalStateText(std::uint8_t state) {
  switch (state) {
    case kClimb:
      return "climb";
    case kCruise:
      return "cruise";
    case kDescent:
      return "descent";
    case kInitialApproach:
      return "approach";
    case kFinal:
      return "final";
    case kLandingRoll:
      return "landing";
    case kTaxiIn:
      return "taxiing in";
    default:
      return "";
  }
}

void TFlightLists::Update(const std::vector<std::unique_ptr<TAircraft>>& aircraft, const TAirport* airport,
                          std::int32_t closedRunway, std::int32_t closedDesignator) {
  DepartureRows.clear();
  ArrivalRows.clear();
  QueueRows.clear();
  // The lists are cleared first, so with no airport all three stay empty.
  if (airport == nullptr) return;
  const std::string& icao = airport->ICAO;

  struct TDeparture {
    std::uint8_t Number;
    std::uint8_t Designator;
    std::uint8_t State;
    const TAircraft* Aircraft;
  };
  std::vector<TDeparture> departures;
  for (const auto& record : aircraft) {
    const TAircraft& a = *record;
    if (a.Gone) continue;
    // A departure match is never also listed as an arrival, but a record leaving here in a state
    // outside the departure range can still be one.
    if (a.Departure == icao && a.State >= kParked && a.State <= kTakeOffRoll) {
      departures.push_back({a.RunwayNumber, a.RunwayDesignator, a.State, &a});
    } else if (a.Destination == icao && a.State >= kClimb && a.State <= kTaxiIn) {
      ArrivalRows.push_back({a.Key, a.ATCId,
                             DistanceNm(a.TrackLatitude, a.TrackLongitude, airport->Latitude, airport->Longitude),
                             TATC::AltitudeText(a.TrackAltitude), ArrivalStateText(a.State)});
    }
  }
  // By runway, then those nearest to take-off first, then by key for a steady order.
  std::sort(departures.begin(), departures.end(), [](const TDeparture& x, const TDeparture& y) {
    if (x.Number != y.Number) return x.Number < y.Number;
    if (x.Designator != y.Designator) return x.Designator < y.Designator;
    if (x.State != y.State) return x.State > y.State;
    return x.Aircraft->Key < y.Aircraft->Key;
  });
  const auto runwayName = [](std::uint8_t number, std::uint8_t designator) {
    return number == 0 ? std::string() : wire::RunwayText(number, designator);
  };
  // Only 1 to 255 counts, so -1 (none) and numbers that do not fit the 8-bit runway field are
  // ignored.
  const bool anyClosed = closedRunway > 0 && closedRunway <= 255;
  bool closedListed = false;
  for (const TDeparture& d : departures) {
    DepartureRows.push_back({d.Aircraft->Key, d.Aircraft->ATCId, DepartureStateText(d.State),
                             runwayName(d.Number, d.Designator), d.Aircraft->Destination});
    // Departures without a runway are listed but join no queue; sorting by number puts them first.
    if (d.Number == 0) continue;
    const std::string name = runwayName(d.Number, d.Designator);
    // Equal runways are adjacent after the sort, so a new row starts whenever the name changes:
    // two departures on 7 L and one on 28 give rows of length 2 and 1.
    if (QueueRows.empty() || QueueRows.back().Runway != name) {
      const bool closed = anyClosed && d.Number == closedRunway && d.Designator == closedDesignator;
      closedListed = closedListed || closed;
      QueueRows.push_back({name, 0, closed});
    }
    ++QueueRows.back().Length;
  }
  // A closed runway without departures still gets a row, of length zero, at the end.
  if (anyClosed && !closedListed) {
    const auto designator = static_cast<std::uint8_t>(std::clamp(closedDesignator, 0, 255));
    QueueRows.push_back({runwayName(static_cast<std::uint8_t>(closedRunway), designator), 0, true});
  }
  // Stable, so arrivals at equal distance keep the records' order.
  std::stable_sort(ArrivalRows.begin(), ArrivalRows.end(),
                   [](const TArrivalRow& x, const TArrivalRow& y) { return x.DistanceNm < y.DistanceNm; });
}

}  // namespace corvandel
