#pragma once

// A simulator source for tests of the module side: it records what the module side tells it and
// answers weather for one station only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simlink/TModuleSource.h"
#include "simlink/WireFormat.h"

namespace corvandel {

class TRecordingSource : public TModuleSource {
 public:
  void RemoveRequested(std::int32_t id) override { Removed.push_back(id); }
  void TextShown(std::string_view text, std::int16_t control) override {
    Texts.emplace_back(text);
    Controls.push_back(control);
  }
  std::optional<wire::TWeatherReply> WeatherRequested(std::string_view station) override {
    Asked.emplace_back(station);
    if (station != KnownStation) return std::nullopt;
    return wire::TWeatherReply::FromWeather(std::string(station), Weather);
  }

  std::vector<std::int32_t> Removed;
  std::vector<std::string> Texts;
  std::vector<std::int16_t> Controls;
  std::vector<std::string> Asked;
  std::string KnownStation = "EDDN";
  wire::TStationWeather Weather;
};

}  // namespace corvandel
