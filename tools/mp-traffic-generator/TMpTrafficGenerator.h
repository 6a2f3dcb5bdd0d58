#pragma once

// Made-up multiplayer traffic from FlightGear's own datagrams: each pilot replays a captured
// position datagram (its property list as FlightGear sent it) with a callsign of its own, flying a
// circle of its own around a centre, with its own transponder code and Mode C altitude. For load
// measurements of the station (tools/mp-traffic-generator, bench/multiplayer).

#include <cstdint>
#include <string>
#include <vector>

#include "multiplayer/TMpMessage.h"

namespace corvandel::multiplayer {

struct TMpTrafficSettings {
  int Pilots = 100;
  double CentreLatitudeDeg = 21.318691;  // PHNL
  double CentreLongitudeDeg = -157.922407;
  double RadiusNm = 30.0;  // the pilots' circles stay within it
};

class TMpTrafficGenerator {
 public:
  // `templates`: captured datagrams; those that do not decode are passed over. False from Ready
  // when none is left.
  TMpTrafficGenerator(TMpTrafficSettings settings, const std::vector<std::vector<std::uint8_t>>& templates);
  bool Ready() const { return !Templates.empty(); }
  int Pilots() const { return Settings.Pilots; }

  // Pilot `index` (0 .. Pilots-1) `timeS` seconds after the start, as one datagram.
  void Datagram(int index, double timeS, std::vector<std::uint8_t>& datagram);
  // Pilot `index`'s callsign ("GEN0001" ...).
  static std::string Callsign(int index);
  // Pilot `index`'s transponder code (four octal digits read as decimal).
  static std::int32_t Code(int index);

 private:
  TMpTrafficSettings Settings;
  std::vector<TMpPositionMessage> Templates;
  TMpPositionMessage Message;
};

}  // namespace corvandel::multiplayer
