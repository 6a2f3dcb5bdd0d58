#pragma once

// The traffic state codes the simulator reports in byte 37 of a traffic entry, in life-cycle order,
// and which of its two tables an aircraft in each state is listed in.

#include <cstdint>

namespace corvandel::simstate {

// Parked and preparing: the aircraft has not started to taxi out (a closed runway removes it).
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

// The aircraft still waits at its stand: assigned a runway but not moving towards it.
constexpr bool BeforeTaxiOut(std::uint8_t state) {
  return state < kTaxiOut;
}

// Aircraft on the ground are listed in the ground table, all others in the airborne one.
constexpr bool IsGroundState(std::uint8_t state) {
  return state <= kTakeOffRoll || state == kLandingRoll || state == kTaxiIn;
}

const char* StateName(std::uint8_t state);

}  // namespace corvandel::simstate
