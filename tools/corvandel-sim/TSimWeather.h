#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "corvandel-sim/TSimRandom.h"
#include "corvandel-sim/TSimWorld.h"

namespace corvandel {

// The weather of one station in the units the console shows.
struct TSimStationWeather {
  double PressureHpa = 1013.0;
  double VisibilitySm = 10.0;  // statute miles
  int TemperatureC = 15;
  int WindDirectionDeg = 270;
  int WindSpeedKt = 5;
};

// The weather stations the simulator knows, and its answer to a weather request block: the station
// asked for when it is known, otherwise the fallback station, named in the reply.
class TSimWeather {
 public:
  // Every airport of the world gets weather of its own around a regional pattern drawn from `random`.
  void Generate(const TSimWorld& world, TSimRandom& random);
  void Set(const std::string& station, const TSimStationWeather& weather);
  const TSimStationWeather* Find(std::string_view station) const;
  // The station that answers requests for unknown stations.
  void SetFallbackStation(std::string station) { Fallback = std::move(station); }
  const std::string& GetFallbackStation() const { return Fallback; }

  // The station a request block names (bytes 8 to 11, up to a zero byte).
  static std::string RequestedStation(const std::uint8_t* block);
  // Fills the reply fields of a weather block in place and names the station whose data it holds;
  // returns that station. Every other byte of the block is left as the client wrote it.
  std::string Answer(std::uint8_t* block) const;

  // "qnh=1013 vis=10 temp=15 wind=270/5", the form of the event log.
  static std::string Describe(const TSimStationWeather& weather);

 private:
  std::map<std::string, TSimStationWeather, std::less<>> Stations;
  std::string Fallback;
};

}  // namespace corvandel
