#pragma once

#include <string_view>

namespace corvandel::simcoord {

// Reads a coordinate text of the airport file: "N49 29.87" (compass letter, whole degrees, one
// blank, minutes) or decimal degrees such as "49.4978"; south and west are negative. False for an
// empty text or one that does not read as a number. As the console reads them, a compass text whose
// last compass letter is not its first character and that holds no "*" reads as 0.0.
bool ParseCoordinate(std::string_view text, double& degrees);

// A decimal integer with optional blanks around it and an optional sign.
bool ParseInteger(std::string_view text, int& value);

}  // namespace corvandel::simcoord
