#include "corvandel-sim/SimCoordinates.h"

#include "navdata/CoordinateText.h"

namespace corvandel::simcoord {

// The simulator reads the file with the console's own coordinate rules; it only wants a yes/no
// answer instead of an exception.

bool ParseCoordinate(std::string_view text, double& degrees) {
  try {
    degrees = corvandel::ParseCoordinate(text);
    return true;
  } catch (const TConversionError&) {
    return false;
  }
}

bool ParseInteger(std::string_view text, int& value) {
  try {
    value = ParseDecimalInteger(text);
    return true;
  } catch (const TConversionError&) {
    return false;
  }
}

}  // namespace corvandel::simcoord
