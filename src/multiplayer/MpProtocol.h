#pragma once

// The numbers of FlightGear's multiplayer protocol: UDP datagrams of big-endian XDR words, a
// 32-byte header, then for a position message the motion block and a list of (id, value)
// properties. FlightGear clients, its multiplayer servers and this station all speak it.

#include <cstddef>
#include <cstdint>

namespace corvandel::multiplayer {

inline constexpr std::uint32_t kMagic = 0x46474653;            // "FGFS"
inline constexpr std::uint32_t kProtocolVersion = 0x00010001;  // 1.1
inline constexpr std::uint32_t kPositionMessageId = 7;

// No client sends or reads more than this in one datagram.
inline constexpr std::size_t kMaxDatagramBytes = 1200;

// Header: magic, version, message id, length, requested range, reply port, callsign.
inline constexpr std::size_t kHeaderBytes = 32;
inline constexpr std::size_t kCallsignOffset = 24;
inline constexpr std::size_t kCallsignBytes = 8;
// The callsign's last byte is always cleared by receivers: 7 characters at most.
inline constexpr std::size_t kMaxCallsignChars = kCallsignBytes - 1;
// The radar range a client asks a server for, in NM, sits in the low 16 bits of the header's fifth
// word (the high 16 bits stay zero; servers take a non-zero high half for an old client).
inline constexpr std::size_t kRangeOffset = 16;

// Position message: model path, time, lag, ECEF position (doubles), orientation as angle-axis,
// linear and angular velocity and acceleration (floats, body frame), then a pad word.
inline constexpr std::size_t kModelOffset = 32;
inline constexpr std::size_t kModelBytes = 96;
inline constexpr std::size_t kTimeOffset = 128;
inline constexpr std::size_t kLagOffset = 136;
inline constexpr std::size_t kPositionOffset = 144;
inline constexpr std::size_t kOrientationOffset = 168;
inline constexpr std::size_t kLinearVelocityOffset = 180;
inline constexpr std::size_t kAngularVelocityOffset = 192;
inline constexpr std::size_t kLinearAccelerationOffset = 204;
inline constexpr std::size_t kAngularAccelerationOffset = 216;
inline constexpr std::size_t kPadOffset = 228;
inline constexpr std::size_t kPropertiesOffset = 232;

// The pad word of a packet whose properties use the packed (v2) forms. Any other non-zero pad
// comes from an old 32-bit client whose property list started at the pad itself.
inline constexpr std::uint32_t kPackedPadMagic = 0x1face002;

// Longest string a property carries; longer lengths are cut to it, as FlightGear does.
inline constexpr std::size_t kMaxPropertyTextBytes = 768;

// Property ids this station reads or writes.
namespace property {
inline constexpr std::uint32_t kProtocolVersion = 10;  // sim/multiplay/protocol-version (2: packed)
inline constexpr std::uint32_t kTransponderCode = 1500;      // transmitted-id, -9999 when not replying
inline constexpr std::uint32_t kTransponderAltitude = 1501;  // Mode C altitude ft, -9999 when none
inline constexpr std::uint32_t kTransponderIdent = 1502;
inline constexpr std::uint32_t kTransponderMode = 1503;  // 0 Mode A, 1 Mode C, 2 Mode S
inline constexpr std::uint32_t kTransponderGroundBit = 1504;
inline constexpr std::uint32_t kTransponderAirspeed = 1505;  // kt, -9999 when not sent
// The frequency an ATC client works on, in Hz as decimal text; FlightGear reads it, never sends it.
inline constexpr std::uint32_t kAtcFrequency = 10001;
inline constexpr std::uint32_t kChat = 10002;  // sim/multiplay/chat
// What a pilot transmits on while the push-to-talk is held (Hz), 0 otherwise.
inline constexpr std::uint32_t kCommTransmitFrequency = 13001;
}  // namespace property

// The transponder's "no value" in codes, altitudes and airspeeds.
inline constexpr std::int32_t kTransponderNone = -9999;

}  // namespace corvandel::multiplayer
