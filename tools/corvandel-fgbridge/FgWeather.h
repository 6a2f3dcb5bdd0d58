#pragma once

// The weather the bridge answers a client's request for a station with: FlightGear's METAR when it
// is that station's, else FlightGear's environment at the own aircraft when the station lies near it,
// else nothing (the reply then names no station and the client keeps its values).

#include <optional>
#include <string>
#include <string_view>

#include "corvandel-fgbridge/TFgWorldState.h"
#include "simlink/WireFormat.h"

namespace corvandel {

// The values a METAR gives; what it does not give stays empty.
struct TFgMetarWeather {
  std::optional<int> WindFromDeg;  // empty for variable wind
  std::optional<double> WindSpeedKt;
  std::optional<double> VisibilitySm;
  std::optional<double> TemperatureC;
  std::optional<double> PressureHpa;
};

// Reads the wind, visibility, temperature and altimeter groups of a METAR ("XXXX 012345Z 15003KT
// 12SM SCT041 FEW200 20/08 Q1015 NOSIG"); groups it does not understand are skipped.
TFgMetarWeather ParseMetar(std::string_view metar);

// A station lies near the own aircraft within this distance.
inline constexpr double kFgNearStationNm = 20.0;

// The reply for `station`: from the METAR when FlightGear's METAR station is that one, from the
// environment at the own aircraft when the station (an airport FlightGear knows) lies within
// kFgNearStationNm of it; nothing otherwise. `source` names which ("metar", "own-aircraft").
std::optional<wire::TWeatherReply> FgWeatherReply(std::string_view station, const TFgWorldState& state,
                                                  std::string* source = nullptr);

}  // namespace corvandel
