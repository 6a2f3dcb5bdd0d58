/*
 * Gives each traffic state code from kParked to kTaxiIn its short log name; any other code gets
 * "unknown".
 */
#include "simlink/TrafficState.h"

namespace corvandel::trafficstate {

const char* StateName(std::uint8_t state) {
  // Every constant of TrafficState.h has a case, so a new state code logs as "unknown" until it
  // gets one here.
  switch (state) {
    case kParked:
      return "parked";
    case kFilingPlan:
      return "filing-plan";
    case kClearance:
      return "clearance";
    case kPushbackBack:
      return "pushback";
    case kPushbackTurn:
      return "pushback-turn";
    case kStartingUp:
      return "starting-up";
    case kPreparingTaxi:
      return "preparing-taxi";
    case kTaxiOut:
      return "taxi-out";
    case kLinedUp:
      return "lined-up";
    case kTakeOffRoll:
      return "take-off";
    case kClimb:
      return "climb";
    case kCruise:
      return "cruise";
    case kDescent:
      return "descent";
    case kInitialApproach:
      return "approach";
    case kFinal:
      return "final";
    case kLandingRoll:
      return "landing";
    case kTaxiIn:
      return "taxi-in";
    default:
      return "unknown";
  }
}

}  // namespace corvandel::trafficstate
