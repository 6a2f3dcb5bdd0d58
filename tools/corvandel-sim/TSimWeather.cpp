/*
 * Holds weather per station in a map keyed by station code. Generate fills it from a random
 * regional pattern and Set changes single stations. Reply answers with the requested station's
 * weather, or else the fallback station's, or else standard weather under the fallback's name. The
 * map's std::less<> lets string_view keys be found without building a string.
 */
#include "corvandel-sim/TSimWeather.h"

#include <algorithm>
#include <sstream>

namespace corvandel {


void TSimWeather::Generate(const TSimWorld& world, TSimRandom& random) {
  wire::TStationWeather region;
  region.PressureHpa = random.Uniform(998, 1032);
  region.VisibilitySm = random.Uniform(6, 25);
  region.TemperatureC = random.Uniform(-3, 26);
  // Wind directions are whole tens of degrees, from 0 to 350.
  region.WindDirectionDeg = random.Uniform(0, 35) * 10;
  region.WindSpeedKt = random.Uniform(2, 18);
  for (const TSimAirport& airport : world.Airports) {
    // Airports with no code get no station; a duplicate code overwrites the earlier draw.
    if (airport.ICAO.empty()) continue;
    wire::TStationWeather local;
    local.PressureHpa = region.PressureHpa + random.Uniform(-2, 2);
    local.VisibilitySm = std::max(1.0, region.VisibilitySm + random.Uniform(-3, 3));
    local.TemperatureC = region.TemperatureC + random.Uniform(-3, 3);
    // Adding 360 keeps the sum non-negative before the modulo. A regional 0 with a -20 shift gives
    // (0 + 360 - 20) % 360 = 340, and 350 with +20 gives 10.
    local.WindDirectionDeg = (region.WindDirectionDeg + 360 + random.Uniform(-2, 2) * 10) % 360;
    local.WindSpeedKt = std::max(0, region.WindSpeedKt + random.Uniform(-4, 4));
    Stations[airport.ICAO] = local;
  }
}

void TSimWeather::Set(const std::string& station, const wire::TStationWeather& weather) {
  Stations[station] = weather;
}

const wire::TStationWeather* TSimWeather::Find(std::string_view station) const {
  const auto found = Stations.find(station);
  return found != Stations.end() ? &found->second : nullptr;
}

std::optional<wire::TWeatherReply> TSimWeather::Reply(std::string_view station) const {
  std::string named(station);
  // An empty station name skips the lookup and goes straight to the fallback.
  const wire::TStationWeather* weather = station.empty() ? nullptr : Find(station);
  if (weather == nullptr) {
    named = Fallback;
    weather = Find(named);
  }
  // Default weather used when even the fallback station is unknown; the reply then still names the
  // fallback.
  static const wire::TStationWeather kStandard;
  return wire::TWeatherReply::FromWeather(named, weather != nullptr ? *weather : kStandard);
}

std::string TSimWeather::Describe(const wire::TStationWeather& weather) {
  std::ostringstream text;
  text << "qnh=" << weather.PressureHpa << " vis=" << weather.VisibilitySm << " temp=" << weather.TemperatureC
       << " wind=" << weather.WindDirectionDeg << '/' << weather.WindSpeedKt;
  return text.str();
}

}  // namespace corvandel
