#pragma once

#include "simlink/FSOffsets.h"
#include "simlink/TrafficEntry.h"
#include "simlink/TrafficSupplement.h"

#include <array>
#include <cstdint>
#include <string>

namespace corvandel {

// The own aircraft as a simulator source describes it.
struct TOwnAircraftData {
  double LatitudeDeg = 0.0;
  double LongitudeDeg = 0.0;
  double AltitudeFt = 0.0;
  bool OnGround = true;
  std::string Airline;          // at most 23 characters are served
  std::string FlightNumber;     // at most 11 characters are served
  std::uint16_t Com1 = 0x1825;  // four BCD digits
};

// One slot of a traffic table: an aircraft's entry and supplement; an entry id of 0 is an empty
// slot (served as zero bytes).
struct TTrafficListing {
  TTrafficEntryData Entry;
  TTrafficSupplementData Supplement;
};

// One traffic table, slot by slot.
using TTrafficTable = std::array<TTrafficListing, fsoffset::kTrafficTableLength>;

// Everything a simulator source shows a client at one moment.
struct TWorldSnapshot {
  TOwnAircraftData Own;
  int SecondsOfDay = 0;  // the simulator's local time
  TTrafficTable Ground;
  TTrafficTable Airborne;
};

}  // namespace corvandel
