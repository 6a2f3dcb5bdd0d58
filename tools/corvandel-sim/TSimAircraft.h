#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvandel-sim/SimGeometry.h"
#include "simlink/TrafficState.h"

namespace corvandel {

// What an aircraft does near the busy airport.
enum class TSimFlightKind : std::uint8_t { Departure, Arrival, Overflight };

const char* FlightKindName(TSimFlightKind kind);

// One AI aircraft of the simulation: what the traffic tables report about it, and what the model
// needs to fly it through its life cycle.
struct TSimAircraft {
  std::int32_t Id = 0;  // negative, unique for the whole run
  std::string AtcId;
  std::string Departure;
  std::string Destination;
  TSimFlightKind Kind = TSimFlightKind::Departure;
  std::uint8_t State = trafficstate::kParked;

  simgeo::TPosition Position;
  double AltitudeFt = 0.0;
  double HeadingDeg = 0.0;
  double SpeedKt = 0.0;
  double CruiseAltitudeFt = 0.0;

  // Index into the busy airport's runways; -1 when the flight uses none of them.
  int Runway = -1;
  std::uint8_t RunwayNumber = 0;
  std::uint8_t RunwayDesignator = 0;
  std::uint16_t Com1 = 0;  // four BCD digits

  double StateSeconds = 0.0;             // time spent in the current state
  double WaitSeconds = 0.0;              // time still to wait where a state waits
  double RolledNm = 0.0;                 // distance covered on the runway
  simgeo::TPosition Gate;                // stand at the busy airport
  simgeo::TPosition Goal;                // where the flight leaves the picture (destination, exit point)
  std::vector<simgeo::TPosition> Route;  // points still to pass, nearest first
  bool Leaving = false;                  // left the picture; goes at the end of the step

  // Where the traffic tables list the aircraft.
  bool InGroundTable = true;
  int Slot = -1;
};

}  // namespace corvandel
