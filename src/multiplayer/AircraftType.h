#pragma once

// The short aircraft type a data block shows, from the model path a FlightGear pilot sends.

#include <string>
#include <string_view>

namespace corvandel::multiplayer {

// Types are at most this long.
inline constexpr std::size_t kMaxTypeChars = 8;

// "Aircraft/c172p/Models/c172p.xml" -> "C172", "Aircraft/777/Models/777-300ER.xml" -> "B77W": the
// ICAO designator of FlightGear's well-known models, otherwise the model file's name in capitals
// (letters, digits and '-' only) cut to kMaxTypeChars; "" for a path without a name.
std::string ShortAircraftType(std::string_view modelPath);

}  // namespace corvandel::multiplayer
