#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvandel {

// One AI aircraft as FlightGear lists it under /ai/models/aircraft[N] (only valid ones with sound
// values are kept).
struct TFgAiAircraft {
  int NodeIndex = 0;      // N of /ai/models/aircraft[N]
  std::int32_t Id = 0;    // FlightGear's id, positive
  std::string Callsign;   // as FlightGear gives it (may be empty)
  std::string Departure;  // departure-airport-id, ICAO; empty when FlightGear gives none
  std::string Arrival;    // arrival-airport-id
  double LatitudeDeg = 0.0;
  double LongitudeDeg = 0.0;
  double AltitudeFt = 0.0;  // above mean sea level
  double HeadingDeg = 0.0;  // true
  double SpeedKt = 0.0;     // true airspeed; negative while pushed back
  double VerticalSpeedFps = 0.0;
};

// The AI models of one read.
struct TFgAiModels {
  std::vector<TFgAiAircraft> Aircraft;
  int InvalidCount = 0;  // aircraft nodes with valid false (removed, waiting for reuse)
  int OtherCount = 0;    // ships and other models that are not aircraft
  // One line for each aircraft node left out for bad data ("aircraft[3] id=12: no latitude-deg").
  std::vector<std::string> Problems;
};

// The own aircraft.
struct TFgOwnAircraft {
  double LatitudeDeg = 0.0;
  double LongitudeDeg = 0.0;
  double AltitudeFt = 0.0;
  bool OnGround = true;
  std::string Callsign;
  std::optional<double> Com1MHz;  // selected frequency
};

// The weather FlightGear has at the own aircraft, and the METAR it uses.
struct TFgEnvironment {
  std::optional<double> WindFromDeg;
  std::optional<double> WindSpeedKt;
  std::optional<double> PressureSeaLevelInHg;
  std::optional<double> VisibilityM;
  std::optional<double> TemperatureC;
  std::string MetarStation;  // /environment/metar/station-id
  std::string Metar;         // /environment/metar/data
};

// How often the pilot pressed the two answer keys bound in FlightGear (counters that only grow
// while FlightGear runs).
struct TFgPilotKeys {
  bool Known = false;  // FlightGear has the counters (started with the key bindings)
  std::int64_t SayAgain = 0;
  std::int64_t Roger = 0;
};

// A runway end as FlightGear's navigation data has it.
struct TFgRunway {
  std::string Ident;  // "08R"
  double HeadingDeg = 0.0;
  double LengthM = 0.0;
  double WidthM = 0.0;
  std::string Surface;  // "asphalt", "concrete", "grass", ...
  bool HasThreshold = false;
  double ThresholdLatitudeDeg = 0.0;
  double ThresholdLongitudeDeg = 0.0;
};

// An airport as FlightGear's navigation data has it.
struct TFgAirport {
  std::string ICAO;
  bool Known = false;  // FlightGear knows the airport
  double LatitudeDeg = 0.0;
  double LongitudeDeg = 0.0;
  double ElevationFt = 0.0;
  bool HasMetar = false;
  std::vector<TFgRunway> Runways;
};

// Airports by ICAO code, as looked up so far.
using TFgAirports = std::map<std::string, TFgAirport>;

// Everything one read of FlightGear gives.
struct TFgWorldState {
  std::chrono::steady_clock::time_point ReadAt;  // when FlightGear answered the bulk read
  TFgAiModels Ai;
  TFgOwnAircraft Own;
  int LocalSecondsOfDay = 0;
  TFgEnvironment Environment;
  TFgPilotKeys PilotKeys;
  // Airports of the aircraft and the ones asked for, looked up in FlightGear's navigation data.
  std::shared_ptr<const TFgAirports> Airports;
  // Values that were missing or unsound and replaced by defaults ("no /gear/gear[1]/wow").
  std::vector<std::string> Problems;
};

}  // namespace corvandel
