/*
 * Reads the supplement's airport codes and runway bytes from their fixed offsets in Bytes.
 */
#include "traffic/TrafficSupplement.h"

#include "traffic/TrafficBytes.h"

namespace corvandel {

std::string TrafficSupplement::Departure() const {
  // Each code stops at its zero byte or after kSupplementAirportCodeSize characters, whichever
  // comes first.
  return trafficbytes::Text(&Bytes[fsoffset::kSupplementDeparture], fsoffset::kSupplementAirportCodeSize);
}

std::string TrafficSupplement::Destination() const {
  return trafficbytes::Text(&Bytes[fsoffset::kSupplementDestination], fsoffset::kSupplementAirportCodeSize);
}

std::uint8_t TrafficSupplement::RunwayNumber() const {
  return Bytes[fsoffset::kSupplementRunwayNumber];
}

std::uint8_t TrafficSupplement::RunwayDesignator() const {
  return Bytes[fsoffset::kSupplementRunwayDesignator];
}

}  // namespace corvandel
