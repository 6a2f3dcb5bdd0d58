#pragma once
// TEMPORARY stand-in for the traffic controller until the traffic library lands; tests only.
#include <array>
#include <cstdint>
#include <string>
#include "radar/TTrafficSource.h"
namespace corvandel {
class TAirport;
class TFSUIPC;
class TATC : public TTrafficSource {
 public:
  struct TLocalTime {
    int Hour = 0, Minute = 0, Second = 0;
  };
  explicit TATC(TFSUIPC* link) : Link(link) {}
  void Draw(TRadarScreen*) override {}
  void Poll() override {}
  std::int32_t GetRefreshRate() override { return 10; }
  void SetUpperLimit(std::int32_t v) { UpperLimit = v; }
  void SetLowerLimit(std::int32_t v) { LowerLimit = v; }
  void SetDepArrFilter(bool v) { DepArrFilter = v; }
  void SetShowTaxi(bool v) { ShowTaxi = v; }
  void SetLabelMode(std::int32_t v) {
    LabelMode = v;
    ++LabelModeSets;
  }
  void SetAirport(TAirport* a) { Airport = a; }
  TAirport* GetAirport() const { return Airport; }
  void SetClosedRunway(std::int32_t v) { ClosedRunway = v; }
  void SetClosedDesignator(std::int32_t v) { ClosedDesignator = v; }
  TLocalTime GetLocalTime() const { return {}; }
  std::int32_t GetVisibility() const { return 0; }
  std::int32_t GetPressure() const { return 0; }
  std::int32_t GetWindDirection() const { return 0; }
  std::int32_t GetWindSpeed() const { return 0; }
  std::int32_t GetTemperature() const { return 0; }
  const std::uint8_t* GetWeatherBlock() const { return WeatherBlock.data(); }
  TFSUIPC* Link;
  std::array<std::uint8_t, 1024> WeatherBlock{};
  std::int32_t UpperLimit = 0, LowerLimit = 0, LabelMode = 0, LabelModeSets = 0;
  std::int32_t ClosedRunway = -1, ClosedDesignator = -1;
  bool DepArrFilter = false, ShowTaxi = false;
  TAirport* Airport = nullptr;
};
}  // namespace corvandel
