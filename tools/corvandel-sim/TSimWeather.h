#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "corvandel-sim/TSimRandom.h"
#include "corvandel-sim/TSimWorld.h"
#include "simlink/WireFormat.h"

namespace corvandel {

// The weather stations the simulator knows, and its answer to a weather request: the station asked
// for when it is known, otherwise the fallback station, named in the reply.
class TSimWeather {
 public:
  // Every airport of the world gets weather of its own around a regional pattern drawn from `random`.
  void Generate(const TSimWorld& world, TSimRandom& random);
  void Set(const std::string& station, const wire::TStationWeather& weather);
  const wire::TStationWeather* Find(std::string_view station) const;
  // The station that answers requests for unknown stations.
  void SetFallbackStation(std::string station) { Fallback = std::move(station); }
  const std::string& GetFallbackStation() const { return Fallback; }

  // The reply to a request for a station, naming the station whose weather it holds (the fallback
  // station, or standard weather under the fallback's name, for one it does not know).
  std::optional<wire::TWeatherReply> Reply(std::string_view station) const;

  // "qnh=1013 vis=10 temp=15 wind=270/5", the form of the event log.
  static std::string Describe(const wire::TStationWeather& weather);

 private:
  std::map<std::string, wire::TStationWeather, std::less<>> Stations;
  std::string Fallback;
};

}  // namespace corvandel
