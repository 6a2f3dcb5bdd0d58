#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvandel-sim/TSimAircraft.h"

namespace corvandel {

enum class TSimCommandKind {
  None,  // blank line or comment: nothing to do
  Help,
  Key,
  Com1,
  Weather,
  Add,
  Remove,
  List,
  Status,
  Own,
  Time,
  Pause,
  Resume,
  Quit,
};

// One line of operator input on standard input, parsed.
struct TSimCommand {
  TSimCommandKind Kind = TSimCommandKind::None;

  std::uint8_t KeyCode = 0;  // key: the key code a client registers ('9' is 57)
  std::uint16_t Com1 = 0;    // com1: four BCD digits

  // weather: the station and the values to change (none: show the station's weather)
  std::string Station;
  std::optional<double> PressureHpa;
  std::optional<double> VisibilitySm;
  std::optional<int> TemperatureC;
  std::optional<int> WindDirectionDeg;
  std::optional<int> WindSpeedKt;

  TSimFlightKind AddKind = TSimFlightKind::Departure;  // add
  int Count = 1;

  std::int32_t RemoveId = 0;  // remove: by id (negative), or by identification when 0
  std::string RemoveAtcId;

  double LatitudeDeg = 0.0;  // own
  double LongitudeDeg = 0.0;
  double AltitudeFt = 0.0;
  bool OnGround = false;

  int TimeSeconds = 0;  // time: seconds of the day
};

// Parses one input line; false with a message for the operator in `error` when it is not a command.
bool ParseSimCommand(std::string_view line, TSimCommand& command, std::string& error);

// The commands, one per line, for --help and the help command.
const char* SimCommandHelp();

}  // namespace corvandel
