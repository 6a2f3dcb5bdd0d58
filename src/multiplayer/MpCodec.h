#pragma once

// Reading and writing the datagrams of FlightGear's multiplayer protocol: the position message with
// both encodings of its property list. Nothing read from the network is trusted: every length and
// value is checked against the datagram before it is used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "multiplayer/TMpMessage.h"

namespace corvandel::multiplayer {

// Positions outside these altitudes are not a flying aircraft: FlightGear sends -9999 ft until its
// scenery has loaded, and garbage lands anywhere.
inline constexpr double kLowestAltitudeFt = -2000.0;
inline constexpr double kHighestAltitudeFt = 400000.0;
inline constexpr double kFastestMps = 10000.0;
// FlightGear's altitude before its aircraft is placed.
inline constexpr double kUnplacedAltitudeFt = -9999.0;

// Reads one datagram into `message` (reused: its buffers keep their room). False with `reason`, one
// line that names the sender's callsign once it could be read, for anything but a sound position
// message (message.Unplaced tells the harmless kind). Known properties (transponder, chat, ATC frequency) fill their fields; the whole list is
// kept in message.Properties only with `keepProperties`. A property id the protocol does not know
// ends the list when its value's length cannot be known (its id and what came before are kept); in
// the packed one-word form it is skipped.
bool DecodeMpDatagram(const std::uint8_t* data, std::size_t size, TMpPositionMessage& message,
                      std::string& reason, bool keepProperties = false);

// Writes `message` (header, motion block and message.Properties, ids the protocol does not know
// left out) as one datagram in `encoding` (Original or Packed). Properties that would take the
// datagram past kMaxDatagramBytes are left out, from the first that does not fit; returns how many
// were left out.
std::size_t EncodeMpDatagram(const TMpPositionMessage& message, TMpEncoding encoding,
                             std::vector<std::uint8_t>& datagram);

}  // namespace corvandel::multiplayer
