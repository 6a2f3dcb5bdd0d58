#pragma once

// One position message of the multiplayer protocol, as read from a datagram or to be written into
// one.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "multiplayer/EarthFrames.h"
#include "multiplayer/MpPropertyTable.h"
#include "multiplayer/MpProtocol.h"

namespace corvandel::multiplayer {

// How a packet's property list is written.
enum class TMpEncoding : std::uint8_t {
  Original,  // v1: an id word and a value word each, strings a word per character
  Packed,    // v2: pad word 0x1face002, short values in one word, strings as bytes
  Legacy32,  // v1 from an old 32-bit client: the list starts at the pad word (read only)
};

// One (id, value) pair of the property list.
struct TMpProperty {
  std::uint32_t Id = 0;
  TMpValueKind Kind = TMpValueKind::Int;
  std::int32_t Int = 0;  // Int and Bool (a block of packed flags holds them as bits)
  float Float = 0.0f;
  std::string Text;  // the bytes as sent

  bool operator==(const TMpProperty&) const = default;
};

// What the transponder properties (1500-1505) said. Codes are the four octal digits read as a
// decimal number (7700), kTransponderNone where the transponder sends nothing.
struct TMpTransponder {
  bool Sent = false;  // the packet carried any of them
  std::int32_t Code = kTransponderNone;
  std::int32_t AltitudeFt = kTransponderNone;  // Mode C pressure altitude
  bool Ident = false;
  std::int32_t Mode = -1;  // 0 Mode A, 1 Mode C, 2 Mode S; -1 not sent
  bool GroundBit = false;
  std::int32_t AirspeedKt = kTransponderNone;

  // Replies with a code at all: off, standby and no power send none.
  bool Replies() const { return Code >= 0 && Code <= 7777; }
  bool HasAltitude() const { return AltitudeFt != kTransponderNone; }
};

struct TMpPositionMessage {
  // Header.
  std::string Callsign;        // 1-7 printable characters
  std::uint16_t RangeNm = 0;   // the radar range asked of a server, 0 for none
  std::uint32_t ReplyPort = 0;
  // Motion.
  std::string Model;  // the model path, e.g. "Aircraft/c172p/Models/c172p.xml"
  double TimeS = 0.0;
  double LagS = 0.0;
  TVector3 PositionM{};                       // ECEF
  std::array<float, 3> Orientation{};         // angle-axis, ECEF to body
  std::array<float, 3> LinearVelocity{};      // m/s, body axes
  std::array<float, 3> AngularVelocity{};     // rad/s, body axes
  std::array<float, 3> LinearAcceleration{};  // m/s^2
  std::array<float, 3> AngularAcceleration{};
  TMpEncoding Encoding = TMpEncoding::Packed;

  // The sender's simulator has not placed its aircraft yet: FlightGear sends -9999 ft while its
  // scenery loads. Such a datagram is refused, but it is no fault (decoding only).
  bool Unplaced = false;

  // Read from the properties (decoding only).
  TGeodetic Place;
  TMpTransponder Transponder;
  bool HasChat = false;
  std::string Chat;  // as sent, "" when the pilot's chat is cleared
  std::string AtcFrequencyHz;  // an ATC client's published frequency, decimal Hz
  // The list stopped at this id, which the protocol does not know (0: read to the end).
  std::uint32_t UnknownPropertyId = 0;

  // The property list in the order sent: what the encoder writes, and what the decoder fills in
  // when asked to keep it.
  std::vector<TMpProperty> Properties;
};

}  // namespace corvandel::multiplayer
