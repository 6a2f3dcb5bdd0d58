#pragma once

#include "radar/TAirport.h"

#include <memory>
#include <string>
#include <vector>

namespace corvandel {

// The airport that selecting a code makes the centre: of the airports whose ICAO code equals the
// code exactly (letter case counts), the last one in the list; null when none carries it, in which
// case the selection changes nothing.
TAirport* SelectAirportByCode(const std::vector<std::unique_ptr<TAirport>>& airports,
                              const std::string& code);

}  // namespace corvandel
