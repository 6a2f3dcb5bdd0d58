#pragma once

// The traffic state codes the simulator reports in a traffic entry, in life-cycle order, and what
// the program makes of them: which table lists an aircraft in that state, whether a closed runway
// still removes it, whether the scope draws it and with which label lines.

#include <cstdint>

namespace corvandel::trafficstate {

// Parked and preparing: the aircraft has not started to taxi out.
inline constexpr std::uint8_t kParked = 129;
inline constexpr std::uint8_t kFilingPlan = 130;
inline constexpr std::uint8_t kClearance = 131;
inline constexpr std::uint8_t kPushbackBack = 132;
inline constexpr std::uint8_t kPushbackTurn = 133;
inline constexpr std::uint8_t kStartingUp = 134;
inline constexpr std::uint8_t kPreparingTaxi = 135;
// Moving.
inline constexpr std::uint8_t kTaxiOut = 136;
inline constexpr std::uint8_t kLinedUp = 137;
inline constexpr std::uint8_t kTakeOffRoll = 138;
inline constexpr std::uint8_t kClimb = 139;
inline constexpr std::uint8_t kCruise = 140;
inline constexpr std::uint8_t kDescent = 141;
inline constexpr std::uint8_t kInitialApproach = 142;
inline constexpr std::uint8_t kFinal = 143;
inline constexpr std::uint8_t kLandingRoll = 144;
inline constexpr std::uint8_t kTaxiIn = 145;

// The aircraft still waits at its stand, not yet moving towards its runway: closing that runway
// removes it.
constexpr bool BeforeTaxiOut(std::uint8_t state) {
  return state < kTaxiOut;
}

// Taxiing out or in: on the scope only with the Taxi filter.
constexpr bool IsTaxiing(std::uint8_t state) {
  return state == kTaxiOut || state == kTaxiIn;
}

// Lined up to landing roll: on the scope whatever the filters say about taxiing.
constexpr bool IsAlwaysDrawn(std::uint8_t state) {
  return state > kTaxiOut && state < kTaxiIn;
}

// The states the scope can show at all (the taxiing ones and those always drawn).
constexpr bool IsOnScope(std::uint8_t state) {
  return IsTaxiing(state) || IsAlwaysDrawn(state);
}

// Climb to initial approach: the label shows the altitude line, and its first line in the ATC and
// Route label modes.
constexpr bool ShowsAltitude(std::uint8_t state) {
  return state >= kClimb && state <= kInitialApproach;
}

// The two traffic tables.
enum class TTable { Ground, Airborne };

// Aircraft on the ground are listed in the ground table, all others in the airborne one.
constexpr bool IsGroundState(std::uint8_t state) {
  return state <= kTakeOffRoll || state == kLandingRoll || state == kTaxiIn;
}

constexpr TTable TableOf(std::uint8_t state) {
  return IsGroundState(state) ? TTable::Ground : TTable::Airborne;
}

// A short name for logs ("taxi-out"), "unknown" for a code outside the life cycle.
const char* StateName(std::uint8_t state);

}  // namespace corvandel::trafficstate
