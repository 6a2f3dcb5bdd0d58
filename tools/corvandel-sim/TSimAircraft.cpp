/*
 * Maps each flight kind to the lowercase word that the event log and the listings print, and any
 * other value to "unknown".
 */
#include "corvandel-sim/TSimAircraft.h"

namespace corvandel {

const char* FlightKindName(TSimFlightKind kind) {
  switch (kind) {
    case TSimFlightKind::Departure:
      return "departure";
    case TSimFlightKind::Arrival:
      return "arrival";
    case TSimFlightKind::Overflight:
      return "overflight";
  }
  return "unknown";
}

}  // namespace corvandel
