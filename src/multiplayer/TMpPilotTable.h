#pragma once

// The pilots heard on the multiplayer network, one per callsign: where each one is and how it
// moves, its transponder, and its chat with FlightGear's repetitions taken out.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "multiplayer/EarthFrames.h"
#include "multiplayer/TMpMessage.h"

namespace corvandel::multiplayer {

using TMpClock = std::chrono::steady_clock;

struct TMpPilot {
  std::string Callsign;
  std::string Model;
  std::string Type;  // short type from the model path
  // Another ATC station (its model names "ATC", or is OpenRadar's), not an aircraft.
  bool IsController = false;
  TGeodetic Place;
  double AltitudeFt = 0.0;  // geometric, above the ellipsoid
  TGroundMotion Motion;
  TMpTransponder Transponder;
  std::string AtcFrequencyHz;  // what an ATC station publishes
  TMpClock::time_point FirstHeard{};
  TMpClock::time_point LastHeard{};
  double SenderTimeS = 0.0;  // the time stamp of the last position taken
  std::uint64_t Positions = 0;
  // The chat line last taken from this pilot; cleared when the pilot's chat goes empty, so that the
  // same words said again later count as a new line.
  std::string LastChat;
};

// A chat line, once per line however often FlightGear repeats it.
struct TMpChatLine {
  std::string Callsign;
  std::string Text;  // fit to show (see ShowableText)
  TMpClock::time_point Heard{};
};

class TMpPilotTable {
 public:
  // A pilot not heard for this long has gone.
  static constexpr std::chrono::seconds kSilentFor{10};
  // A position stamped this much before the pilot's last one arrived out of order and is dropped;
  // further back, the pilot's simulator has started again.
  static constexpr double kReorderWindowS = 10.0;
  // No more pilots than this at once: a flood of made-up callsigns cannot eat the memory.
  static constexpr std::size_t kMaxPilots = 2000;

  struct TTaken {
    bool Joined = false;     // the first position of this callsign (again, after it had gone)
    bool Stale = false;      // arrived out of order and was dropped
    bool Full = false;       // a new callsign while kMaxPilots are there: passed over
    bool HasChatLine = false;
  };

  // Takes a decoded position heard at `now`. A new chat line goes to `line`.
  TTaken Take(const TMpPositionMessage& message, TMpClock::time_point now, TMpChatLine& line);
  // Removes the pilots silent for kSilentFor at `now`, appending their callsigns to `gone`.
  void Expire(TMpClock::time_point now, std::vector<std::string>& gone);

  const TMpPilot* Find(const std::string& callsign) const;
  std::size_t Size() const { return Pilots.size(); }
  const std::map<std::string, TMpPilot>& All() const { return Pilots; }

 private:
  std::map<std::string, TMpPilot> Pilots;
};

// Whether a model path is an ATC client's, the test multiplayer servers apply.
bool IsControllerModel(const std::string& model);

}  // namespace corvandel::multiplayer
