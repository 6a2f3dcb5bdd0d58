#include "corvandel-sim/TSimWeather.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "simlink/FSOffsets.h"

namespace corvandel {

namespace {

template <typename T>
void Store(std::uint8_t* block, std::uint32_t at, T value) {
  std::memcpy(block + at, &value, sizeof value);
}

std::uint16_t Clamp16(double value) {
  return static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

}  // namespace

void TSimWeather::Generate(const TSimWorld& world, TSimRandom& random) {
  TSimStationWeather region;
  region.PressureHpa = random.Uniform(998, 1032);
  region.VisibilitySm = random.Uniform(6, 25);
  region.TemperatureC = random.Uniform(-3, 26);
  region.WindDirectionDeg = random.Uniform(0, 35) * 10;
  region.WindSpeedKt = random.Uniform(2, 18);
  for (const TSimAirport& airport : world.Airports) {
    if (airport.ICAO.empty()) continue;
    TSimStationWeather local;
    local.PressureHpa = region.PressureHpa + random.Uniform(-2, 2);
    local.VisibilitySm = std::max(1.0, region.VisibilitySm + random.Uniform(-3, 3));
    local.TemperatureC = region.TemperatureC + random.Uniform(-3, 3);
    local.WindDirectionDeg = (region.WindDirectionDeg + 360 + random.Uniform(-2, 2) * 10) % 360;
    local.WindSpeedKt = std::max(0, region.WindSpeedKt + random.Uniform(-4, 4));
    Stations[airport.ICAO] = local;
  }
}

void TSimWeather::Set(const std::string& station, const TSimStationWeather& weather) {
  Stations[station] = weather;
}

const TSimStationWeather* TSimWeather::Find(std::string_view station) const {
  const auto found = Stations.find(station);
  return found != Stations.end() ? &found->second : nullptr;
}

std::string TSimWeather::RequestedStation(const std::uint8_t* block) {
  const char* text = reinterpret_cast<const char*>(block + fsoffset::kWeatherStation);
  return std::string(text, strnlen(text, fsoffset::kWeatherStationSize));
}

std::string TSimWeather::Answer(std::uint8_t* block) const {
  std::string station = RequestedStation(block);
  const TSimStationWeather* weather = station.empty() ? nullptr : Find(station);
  if (weather == nullptr) {
    station = Fallback;
    weather = Find(station);
  }
  static const TSimStationWeather kStandard;
  if (weather == nullptr) weather = &kStandard;
  std::uint8_t name[fsoffset::kWeatherStationSize] = {};
  std::memcpy(name, station.data(), std::min<std::size_t>(station.size(), sizeof name));
  std::memcpy(block + fsoffset::kWeatherStation, name, sizeof name);
  Store<std::uint16_t>(block, fsoffset::kWeatherPressure, Clamp16(weather->PressureHpa * 16.0));
  Store<std::uint16_t>(block, fsoffset::kWeatherVisibility, Clamp16(weather->VisibilitySm * 100.0));
  Store<std::int16_t>(block, fsoffset::kWeatherTemperature,
                      static_cast<std::int16_t>(std::clamp(weather->TemperatureC, -32768, 32767)));
  Store<std::uint16_t>(block, fsoffset::kWeatherWindSpeed, Clamp16(weather->WindSpeedKt));
  const long direction = std::lround(std::fmod(weather->WindDirectionDeg, 360.0) * 65536.0 / 360.0);
  Store<std::uint16_t>(block, fsoffset::kWeatherWindDirection,
                       static_cast<std::uint16_t>(direction & 0xFFFF));
  return station;
}

std::string TSimWeather::Describe(const TSimStationWeather& weather) {
  std::ostringstream text;
  text << "qnh=" << weather.PressureHpa << " vis=" << weather.VisibilitySm << " temp=" << weather.TemperatureC
       << " wind=" << weather.WindDirectionDeg << '/' << weather.WindSpeedKt;
  return text.str();
}

}  // namespace corvandel
