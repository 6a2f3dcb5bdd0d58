#pragma once

#include "simlink/TWorldSnapshot.h"
#include "simlink/WireFormat.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvandel {

// One poll of a session as the console received it: the own aircraft, the simulator's time, both
// traffic tables slot by slot, and the weather reply.
struct TRecordedPoll {
  // When the console applied the poll, milliseconds since 1970-01-01 UTC.
  std::int64_t TimeMs = 0;
  TWorldSnapshot World;
  // The reply as read; none when it named no station (the console then keeps its values).
  std::optional<wire::TWeatherReply> Weather;
};

// What the operator did, and the pilot's answers, between polls.
enum class TCommandKind {
  Removal,        // the delete-aircraft command
  RunwayClosure,  // the close-runway command
  Message,        // an ATC message sent to the simulator
  Answer,         // the pilot's answer that reached the message window
};

struct TRecordedCommand {
  TCommandKind Kind = TCommandKind::Message;
  std::int64_t TimeMs = 0;  // milliseconds since 1970-01-01 UTC
  // The simulator's time of the poll before it; the writer fills it in.
  int SecondsOfDay = 0;

  std::int32_t SimId = 0;  // removal: the aircraft's simulator id
  std::string Callsign;    // removal: its identification, when the console knew it
  int Runway = 0;          // runway closure: number
  int Designator = -1;     // runway closure: 1 L, 2 R, 3 C, -1 none
  std::string Typed;       // message: as the operator typed it
  std::string Text;        // message: as sent (after the ATC script); answer: as shown
  std::uint8_t Key = 0;    // answer: the simulator key the pilot pressed

  bool operator==(const TRecordedCommand&) const = default;
};

// The event names the simulator's log uses for recorded commands, "recorded-removal" and so on.
const char* CommandKindName(TCommandKind kind);

}  // namespace corvandel
