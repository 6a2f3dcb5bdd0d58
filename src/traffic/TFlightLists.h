#pragma once

#include "traffic/TAircraft.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvandel {

class TAirport;

// A departure: an aircraft on the ground at the centre airport that has not taken off yet.
struct TDepartureRow {
  std::int32_t Key = 0;
  std::string Ident;        // ATC identification
  std::string State;        // "parked", "taxiing out", "holding", "taking off"
  std::string Runway;       // "28", "07L"; empty when it has none
  std::string Destination;
  bool operator==(const TDepartureRow&) const = default;
};

// An arrival: an aircraft whose destination is the centre airport, on its way or landing.
struct TArrivalRow {
  std::int32_t Key = 0;
  std::string Ident;
  double DistanceNm = 0.0;  // from the centre airport
  std::string Level;        // feet, or "FL" and hundreds of feet
  std::string State;        // "climb", "cruise", "descent", "approach", "final", "landing", "taxiing in"
  bool operator==(const TArrivalRow&) const = default;
};

// One runway's departure queue: the departures given that runway.
struct TRunwayQueue {
  std::string Runway;
  int Length = 0;
  bool Closed = false;
  bool operator==(const TRunwayQueue&) const = default;
};

// The flight lists of the centre airport, built from the traffic controller's records after each
// poll: the departures (by runway, those nearest to take-off first), the runway queues with the
// closed runway among them, and the arrivals sorted by distance.
class TFlightLists {
 public:
  // Rebuilds the lists; the closed runway is given by number and designator (-1: none).
  void Update(const std::vector<std::unique_ptr<TAircraft>>& aircraft, const TAirport* airport,
              std::int32_t closedRunway, std::int32_t closedDesignator);

  const std::vector<TDepartureRow>& Departures() const { return DepartureRows; }
  const std::vector<TArrivalRow>& Arrivals() const { return ArrivalRows; }
  const std::vector<TRunwayQueue>& Queues() const { return QueueRows; }

  // The list's name for a traffic state.
  static const char* DepartureStateText(std::uint8_t state);
  static const char* ArrivalStateText(std::uint8_t state);

 private:
  std::vector<TDepartureRow> DepartureRows;
  std::vector<TArrivalRow> ArrivalRows;
  std::vector<TRunwayQueue> QueueRows;
};

}  // namespace corvandel
