#pragma once

// A table of malformed datagrams, each made from a captured position, with a part of the one line
// that explains why it is dropped.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>

#include "multiplayer/MpProtocol.h"
#include "multiplayer/MpTestSupport.h"

namespace corvandel::multiplayer::test {

struct MalformedCase {
  const char* Name;
  TBytes (*Make)();
  const char* Reason;  // a part of the one line that explains the drop
};

inline void PrintTo(const MalformedCase& c, std::ostream* out) {
  *out << c.Name;
}

inline TBytes WithProperty(std::uint32_t word, std::size_t bytesAfter) {
  TBytes bytes = BarePosition();
  AppendU32(bytes, word);
  bytes.resize(bytes.size() + bytesAfter, 'x');
  FixLength(bytes);
  return bytes;
}

inline TBytes SetDouble(std::size_t at, double value) {
  TBytes bytes = BarePosition();
  const auto bits = std::bit_cast<std::uint64_t>(value);
  PutU32(bytes, at, static_cast<std::uint32_t>(bits >> 32));
  PutU32(bytes, at + 4, static_cast<std::uint32_t>(bits));
  return bytes;
}

inline TBytes SetPosition(double x, double y, double z) {
  TBytes bytes = BarePosition();
  for (std::size_t i = 0; i < 3; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(i == 0 ? x : i == 1 ? y : z);
    PutU32(bytes, kPositionOffset + 8 * i, static_cast<std::uint32_t>(bits >> 32));
    PutU32(bytes, kPositionOffset + 8 * i + 4, static_cast<std::uint32_t>(bits));
  }
  return bytes;
}

inline TBytes SetFloat(std::size_t at, float value) {
  TBytes bytes = BarePosition();
  PutU32(bytes, at, std::bit_cast<std::uint32_t>(value));
  return bytes;
}

inline const MalformedCase kMalformed[] = {
    {"Empty", [] { return TBytes{}; }, "a datagram of 0 bytes is shorter than the header"},
    {"ShorterThanTheHeader",
     [] {
       TBytes bytes = BarePosition();
       bytes.resize(20);
       return bytes;
     },
     "a datagram of 20 bytes is shorter than the header"},
    {"HeaderOnly",
     [] {
       TBytes bytes = BarePosition();
       bytes.resize(kHeaderBytes);
       FixLength(bytes);
       return bytes;
     },
     "from N815CV: a position message of 32 bytes is shorter than its motion block"},
    {"WrongMagic",
     [] {
       TBytes bytes = BarePosition();
       PutU32(bytes, 0, 0x46474654);
       return bytes;
     },
     "wrong magic 0x46474654"},
    {"WrongVersion",
     [] {
       TBytes bytes = BarePosition();
       PutU32(bytes, 4, 0x00020001);
       return bytes;
     },
     "protocol version 0x00020001, not 1.1"},
    {"LengthBeyondTheDatagram",
     [] {
       TBytes bytes = BarePosition();
       PutU32(bytes, 12, 1000);
       return bytes;
     },
     "the length field says 1000 bytes, the datagram has 232"},
    {"LengthShortOfTheDatagram",
     [] {
       TBytes bytes = BarePosition();
       PutU32(bytes, 12, 100);
       return bytes;
     },
     "the length field says 100 bytes, the datagram has 232"},
    {"TenThousandProperties",
     [] {
       TBytes bytes = BarePosition();
       for (int i = 0; i < 10000; ++i)
         AppendU32(bytes, (property::kTransponderCode << 16) | 1200);
       FixLength(bytes);
       return bytes;
     },
     "a datagram of 40232 bytes is longer than the protocol's 1200"},
    {"NotAPositionMessage",
     [] {
       TBytes bytes = BarePosition();
       PutU32(bytes, 8, 1);
       return bytes;
     },
     "from N815CV: message id 1 is not a position message"},
    {"EmptyCallsign",
     [] {
       TBytes bytes = BarePosition();
       std::fill(bytes.begin() + kCallsignOffset, bytes.begin() + kCallsignOffset + kCallsignBytes, 0);
       return bytes;
     },
     "an empty callsign"},
    {"CallsignWithAControlCharacter",
     [] {
       TBytes bytes = BarePosition();
       bytes[kCallsignOffset + 2] = '\n';
       return bytes;
     },
     "a callsign with characters that cannot be shown"},
    {"NaNPosition", [] { return SetDouble(kPositionOffset + 8, std::numeric_limits<double>::quiet_NaN()); },
     "from N815CV: a value of the motion block is not a number"},
    {"InfiniteVelocity", [] { return SetFloat(kLinearVelocityOffset, std::numeric_limits<float>::infinity()); },
     "a value of the motion block is not a number"},
    {"NaNTime", [] { return SetDouble(kTimeOffset, std::numeric_limits<double>::quiet_NaN()); },
     "a value of the motion block is not a number"},
    {"EarthsCentre", [] { return SetPosition(0.0, 0.0, 0.0); }, "from N815CV: an absurd position"},
    {"BeyondTheMoon", [] { return SetPosition(4.0e8, 0.0, 0.0); }, "an absurd position"},
    {"FasterThanARocket", [] { return SetFloat(kLinearVelocityOffset, 20000.0f); }, "an absurd velocity"},
    {"OrientationOfManyTurns", [] { return SetFloat(kOrientationOffset, 100.0f); }, "an absurd orientation"},
    {"PackedStringWithNegativeLength", [] { return WithProperty((property::kChat << 16) | 0xfff0, 16); },
     "property 10002: negative string length"},
    {"PackedStringPastTheEnd", [] { return WithProperty((property::kChat << 16) | 40, 10); },
     "property 10002: string length 40 runs past the end"},
    {"OriginalStringPastTheEnd",
     [] {
       TBytes bytes = WithProperty(property::kChat, 0);
       AppendU32(bytes, 30);  // thirty characters: thirty-two words
       bytes.resize(bytes.size() + 40);
       FixLength(bytes);
       return bytes;
     },
     "property 10002: string length 30 runs past the end"},
    {"OriginalStringWithoutItsLength", [] { return WithProperty(property::kChat, 0); },
     "property 10002: string length runs past the end"},
    {"ValueMissing", [] { return WithProperty(property::kTransponderAltitude, 0); },
     "property 1501: value runs past the end"},
    {"ListEndsInsideAWord", [] { return WithProperty((property::kTransponderCode << 16) | 7700, 2); },
     "the property list ends inside a word"},
};

}  // namespace corvandel::multiplayer::test
