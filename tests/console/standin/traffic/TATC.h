/*
 * Gives the radar a traffic source whose Draw and Poll do nothing and whose refresh rate is fixed
 * at 10. Each Set call stores a display setting, such as height limits, the departure/arrival
 * filter, taxi display, label mode, airport and closed runway, and the matching Get call returns
 * it unchanged. The weather getters always return zero, and the weather block stays all zeros.
 * Nothing here calls through the link or the airport pointer, and nothing here deletes them.
 */
#pragma once
// TEMPORARY stand-in for the traffic controller until the traffic library lands; tests only.
#include <array>
#include <cstdint>
#include <string>

#include "radar/TTrafficSource.h"
#include "simlink/FSOffsets.h"
namespace corvandel {
class TAirport;
class TFSUIPC;
class TATC : public TTrafficSource {
 public:
  explicit TATC(TFSUIPC* link) : Link(link) {}
  void Draw(TRadarScreen*) override {}
  void Poll() override {}
  // The rate is a constant and does not depend on any setting.
  std::int32_t GetRefreshRate() override { return 10; }
  void SetUpperLimit(std::int32_t v) { UpperLimit = v; }
  void SetLowerLimit(std::int32_t v) { LowerLimit = v; }
  void SetDepArrFilter(bool v) { DepArrFilter = v; }
  void SetShowTaxi(bool v) { ShowTaxi = v; }
  void SetLabelMode(std::int32_t v) { LabelMode = v; }
  void SetAirport(TAirport* a) { Airport = a; }
  TAirport* GetAirport() const { return Airport; }
  void SetClosedRunway(std::int32_t v) { ClosedRunway = v; }
  void SetClosedDesignator(std::int32_t v) { ClosedDesignator = v; }
  double GetLocalTime() const { return 0.0; }
  std::int32_t GetVisibility() const { return 0; }
  std::int32_t GetPressure() const { return 0; }
  std::int32_t GetWindDirection() const { return 0; }
  std::int32_t GetWindSpeed() const { return 0; }
  std::int32_t GetTemperature() const { return 0; }
  std::int32_t GetUpperLimit() const { return UpperLimit; }
  std::int32_t GetLowerLimit() const { return LowerLimit; }
  bool GetDepArrFilter() const { return DepArrFilter; }
  bool GetShowTaxi() const { return ShowTaxi; }
  std::int32_t GetLabelMode() const { return LabelMode; }
  std::int32_t GetClosedRunway() const { return ClosedRunway; }
  std::int32_t GetClosedDesignator() const { return ClosedDesignator; }
  // The block is value-initialised, so every one of its fsoffset::kWeatherSize bytes reads zero,
  // and nothing in this class writes to it.
  const std::array<std::uint8_t, fsoffset::kWeatherSize>& GetWeatherBlock() const { return WeatherBlock; }

 private:
  TFSUIPC* Link;
  std::array<std::uint8_t, fsoffset::kWeatherSize> WeatherBlock{};
  std::int32_t UpperLimit = 0, LowerLimit = 0, LabelMode = 0;
  // Both start at -1, so a new controller reports no closed runway or designator until the setters
  // give one.
  std::int32_t ClosedRunway = -1, ClosedDesignator = -1;
  bool DepArrFilter = false, ShowTaxi = false;
  // Stays null until SetAirport is called; GetAirport returns whatever pointer was stored last.
  TAirport* Airport = nullptr;
};
}  // namespace corvandel
