#pragma once

#include "simlink/WireFormat.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvandel {

// A simulator behind the module side (TSimulatorModule): the stand-in traffic model, a bridge to a
// real simulator, a replay. The module side serves the offsets from the snapshots the source
// publishes and tells the source what the clients ask of it. The calls come from inside an exchange:
// they must not block.
class TModuleSource {
 public:
  virtual ~TModuleSource() = default;

  // A client asked, in one batch with the right parameters, to remove the aircraft with this id.
  virtual void RemoveRequested(std::int32_t id) = 0;
  // A client put a text on the simulator's display (the control word as written).
  virtual void TextShown(std::string_view text, std::int16_t control) = 0;
  // A client asked for a station's weather: the reply, naming the station whose weather it holds
  // (another one when the source answers for a neighbour), or nothing when the source has none; the
  // reply then names no station, so that the client keeps the values it has.
  virtual std::optional<wire::TWeatherReply> WeatherRequested(std::string_view station) = 0;
};

}  // namespace corvandel
