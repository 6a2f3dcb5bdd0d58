/*
 * Reads and writes the departure, destination and runway fields of a raw traffic supplement at
 * their byte offsets, and converts a whole supplement to and from TTrafficSupplementData.
 */
#include "simlink/TrafficSupplement.h"

#include "simlink/WireBytes.h"

namespace corvandel {

using namespace wire;
using namespace fsoffset;

std::string TrafficSupplement::Departure() const {
  return Text(&Bytes[kSupplementDeparture], kSupplementAirportCodeSize);
}

void TrafficSupplement::SetDeparture(std::string_view code) {
  // StoreCode fills the field exactly: "EGLL" leaves no zero byte, "KJFKX" is cut to "KJFK", and
  // "ABC" is followed by a zero.
  StoreCode(&Bytes[kSupplementDeparture], kSupplementAirportCodeSize, code);
}

std::string TrafficSupplement::Destination() const {
  return Text(&Bytes[kSupplementDestination], kSupplementAirportCodeSize);
}

void TrafficSupplement::SetDestination(std::string_view code) {
  StoreCode(&Bytes[kSupplementDestination], kSupplementAirportCodeSize, code);
}

std::uint8_t TrafficSupplement::RunwayNumber() const {
  return Bytes[kSupplementRunwayNumber];
}

void TrafficSupplement::SetRunwayNumber(std::uint8_t number) {
  Bytes[kSupplementRunwayNumber] = number;
}

std::uint8_t TrafficSupplement::RunwayDesignator() const {
  return Bytes[kSupplementRunwayDesignator];
}

void TrafficSupplement::SetRunwayDesignator(std::uint8_t designator) {
  Bytes[kSupplementRunwayDesignator] = designator;
}

TrafficSupplement TTrafficSupplementData::Encode() const {
  // Starts from all-zero bytes, so the unused bytes are zero in the result.
  TrafficSupplement supplement;
  supplement.SetDeparture(Departure);
  supplement.SetDestination(Destination);
  supplement.SetRunwayNumber(RunwayNumber);
  supplement.SetRunwayDesignator(RunwayDesignator);
  return supplement;
}

TTrafficSupplementData TTrafficSupplementData::Decode(const TrafficSupplement& supplement) {
  // The braces follow the struct's member order: departure, destination, runway number,
  // designator.
  return {supplement.Departure(), supplement.Destination(), supplement.RunwayNumber(),
          supplement.RunwayDesignator()};
}

}  // namespace corvandel
