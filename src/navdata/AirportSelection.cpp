#include "navdata/AirportSelection.h"

namespace corvandel {

TAirport* SelectAirportByCode(const std::vector<std::unique_ptr<TAirport>>& airports,
                              const std::string& code) {
  TAirport* selected = nullptr;
  for (const auto& airport : airports) {
    if (airport->ICAO == code) selected = airport.get();
  }
  return selected;
}

}  // namespace corvandel
