// The rules that derive what FlightGear does not give: ground or air and the state code from speed,
// vertical speed, height over the airports and what was seen before; the runway in use; the weather
// of a METAR.

#include <gtest/gtest.h>

#include <string>

#include "FgTestSupport.h"
#include "corvandel-fgbridge/FgReplies.h"
#include "corvandel-fgbridge/FgTrafficRules.h"
#include "corvandel-fgbridge/FgWeather.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"

namespace corvandel {
namespace {

using namespace trafficstate;
using fgrules::TPhaseInput;

// At PHNL (13 ft), departing to PHOG (54 ft, 85 NM away), unless a case says otherwise.
TPhaseInput AtHonolulu(double speedKt, double verticalFps, double altitudeFt) {
  // Moved, WasAirborne and StoppedSeconds keep TPhaseInput's defaults here, so a case built only
  // from this has no history; With adds one.
  TPhaseInput input;
  input.SpeedKt = speedKt;
  input.VerticalSpeedFps = verticalFps;
  input.AltitudeFt = altitudeFt;
  input.DepartureDistanceNm = 0.6;
  input.DepartureElevationFt = 13.0;
  input.ArrivalDistanceNm = 85.0;
  input.ArrivalElevationFt = 54.0;
  return input;
}

// Arriving at PHOG from PHNL, `distanceNm` out.
TPhaseInput ToMaui(double speedKt, double verticalFps, double altitudeFt, double distanceNm) {
  // The PHNL values are kept, including both elevations (13 and 54 ft), and only the two distances
  // change: the departure lies 85 NM behind and the arrival `distanceNm` ahead.
  TPhaseInput input = AtHonolulu(speedKt, verticalFps, altitudeFt);
  input.DepartureDistanceNm = 85.0;
  input.ArrivalDistanceNm = distanceNm;
  return input;
}

// Name becomes the gtest test name through the lambda at the end of the instantiation, so it must
// be a valid identifier and unique among the cases; State is the state code DeriveState is
// expected to give.
struct TPhaseCase {
  const char* Name;
  TPhaseInput Input;
  std::uint8_t State;
};

// The history decides several cases. After taxiing out, 300 s stopped is still kTaxiOut. After an
// arrival (WasAirborne true), 20 s stopped is still kTaxiIn, but 61 s gives kParked.
TPhaseInput With(TPhaseInput input, bool moved, bool wasAirborne, double stoppedSeconds = 0.0) {
  input.Moved = moved;
  input.WasAirborne = wasAirborne;
  input.StoppedSeconds = stoppedSeconds;
  return input;
}

// Clearing all four optionals leaves DeriveState only speed, vertical speed and altitude. With
// them, 3000 ft at 0 kt is still parked, 20 kt is taxiing and 300 kt level is cruising.
TPhaseInput WithoutAirports(TPhaseInput input) {
  input.DepartureDistanceNm.reset();
  input.DepartureElevationFt.reset();
  input.ArrivalDistanceNm.reset();
  input.ArrivalElevationFt.reset();
  return input;
}

// An empty fixture; each test reads its TPhaseCase through GetParam.
class PhaseTest : public ::testing::TestWithParam<TPhaseCase> {};

TEST_P(PhaseTest, StateAndTable) {
  const TPhaseCase& c = GetParam();
  // States are compared through StateName strings so that a failure prints readable names rather
  // than bare numbers.
  const std::uint8_t state = fgrules::DeriveState(c.Input);
  EXPECT_EQ(StateName(state), std::string(StateName(c.State)));
  // The table follows the state: what the console takes as a ground state is in the ground table.
  EXPECT_EQ(fgrules::IsOnGround(c.Input), IsGroundState(state));
}

// Pairs of cases show which input decides. TouchdownSeenFirstOnTheGround drops LandingRoll's
// history and still expects a landing roll. ParkedAtArrivalWhenFirstSeen drops the history of
// StoppedWhileTaxiingIn and expects parked. GoAround, climbing 30 ft/s only 2 NM from PHOG,
// expects a climb rather than a final.
INSTANTIATE_TEST_SUITE_P(
    Derived, PhaseTest,
    ::testing::Values(
        TPhaseCase{"ParkedNeverMoved", AtHonolulu(0, 0, 26), kParked},
        // Parking stands lie up to 25 ft over the field elevation; parked is never airborne.
        TPhaseCase{"ParkedHighOnTheApron", AtHonolulu(0, 0, 36), kParked},
        TPhaseCase{"ParkedWithoutAirportData", WithoutAirports(AtHonolulu(0, 0, 3000)), kParked},
        TPhaseCase{"PushedBack", With(AtHonolulu(-7, 0, 11), true, false), kPushbackBack},
        TPhaseCase{"Taxiing", AtHonolulu(15, 0, 13), kTaxiOut},
        TPhaseCase{"HoldingShortAfterTaxiing", With(AtHonolulu(0, 0, 17), true, false, 300), kTaxiOut},
        TPhaseCase{"TakeOffRoll", AtHonolulu(133, 0, 8), kTakeOffRoll},
        // Rotation: fast, low, already climbing.
        TPhaseCase{"LiftedOff", AtHonolulu(160, 56.2, 133), kClimb},
        TPhaseCase{"ClimbingJustAboveTheRunway", AtHonolulu(150, 10, 30), kClimb},
        TPhaseCase{"Climbing", ToMaui(300, 67.9, 15030, 60), kClimb},
        TPhaseCase{"Cruising", ToMaui(430, 0.5, 24000, 60), kCruise},
        TPhaseCase{"Descending", ToMaui(300, -26.5, 37046, 60), kDescent},
        TPhaseCase{"Approach", ToMaui(250, -20, 8000, 25), kInitialApproach},
        TPhaseCase{"ApproachLevel", ToMaui(210, 0, 3000, 15), kInitialApproach},
        TPhaseCase{"Final", ToMaui(150, -12, 1500, 5), kFinal},
        TPhaseCase{"GoAround", ToMaui(160, 30, 600, 2), kClimb},
        TPhaseCase{"LandingRoll", With(ToMaui(120, 0, 60, 0.5), true, true), kLandingRoll},
        TPhaseCase{"TouchdownSeenFirstOnTheGround", ToMaui(120, 0, 60, 0.5), kLandingRoll},
        TPhaseCase{"TaxiingIn", With(ToMaui(15, 0, 54, 0.4), true, true), kTaxiIn},
        TPhaseCase{"StoppedWhileTaxiingIn", With(ToMaui(0, 0, 54, 0.4), true, true, 20), kTaxiIn},
        TPhaseCase{"ParkedAfterArrival", With(ToMaui(0, 0, 54, 0.4), true, true, 61), kParked},
        TPhaseCase{"ParkedAtArrivalWhenFirstSeen", ToMaui(0, 0, 54, 0.4), kParked},
        // Without FlightGear's airport data the speed alone says ground.
        TPhaseCase{"TaxiingWithoutAirportData", WithoutAirports(AtHonolulu(20, 0, 13)), kTaxiOut},
        TPhaseCase{"FastAndLevelWithoutAirportDataIsFlying", WithoutAirports(AtHonolulu(300, 0, 13)), kCruise},
        // Far from both airports, low and level is flight, not a take-off roll.
        TPhaseCase{"LowLevelFlightAwayFromAirports", ToMaui(250, 0, 50, 40), kCruise}),
    [](const ::testing::TestParamInfo<TPhaseCase>& param) { return std::string(param.param.Name); });

// Each optional is std::nullopt where the parser should find no value. For example, WindFromDeg is
// empty for a VRB wind while its speed is still given.
struct TMetarCase {
  const char* Name;
  const char* Metar;
  std::optional<int> WindFromDeg;
  std::optional<double> WindSpeedKt;
  std::optional<double> VisibilitySm;
  std::optional<double> TemperatureC;
  std::optional<double> PressureHpa;
};

class MetarTest : public ::testing::TestWithParam<TMetarCase> {};

// Wind direction and temperature are compared exactly. Speed, visibility and pressure are
// converted values, so they get tolerances: 9999 m gives 6.21 SM, 5 MPS gives 9.72 kt, and A2992
// gives 1013.2 hPa.
TEST_P(MetarTest, Groups) {
  const TMetarCase& c = GetParam();
  const TFgMetarWeather weather = ParseMetar(c.Metar);
  EXPECT_EQ(weather.WindFromDeg, c.WindFromDeg);
  // Presence is asserted before the value is dereferenced, so a missing group ends the test
  // instead of reading an empty optional.
  ASSERT_EQ(weather.WindSpeedKt.has_value(), c.WindSpeedKt.has_value());
  if (c.WindSpeedKt) {
    EXPECT_NEAR(*weather.WindSpeedKt, *c.WindSpeedKt, 0.01);
  }
  ASSERT_EQ(weather.VisibilitySm.has_value(), c.VisibilitySm.has_value());
  if (c.VisibilitySm) {
    EXPECT_NEAR(*weather.VisibilitySm, *c.VisibilitySm, 0.01);
  }
  EXPECT_EQ(weather.TemperatureC, c.TemperatureC);
  ASSERT_EQ(weather.PressureHpa.has_value(), c.PressureHpa.has_value());
  if (c.PressureHpa) {
    // Pressures from inches are checked to 0.05 hPa. For example, A3002 is expected as 1016.6 and
    // A3001 as 1016.3.
    EXPECT_NEAR(*weather.PressureHpa, *c.PressureHpa, 0.05);
  }
}

// CAVOK is expected to give the same 6.21 SM as 9999 m. RemarksIgnored expects 27/18 and A3002,
// not the 33/22 and Q0999 after RMK. Garbage and Empty expect every group absent. The default
// METAR ends in a space, and the parser must tolerate it.
INSTANTIATE_TEST_SUITE_P(
    Metars, MetarTest,
    ::testing::Values(
        TMetarCase{"FlightGearsDefault", "XXXX 012345Z 15003KT 12SM SCT041 FEW200 20/08 Q1015 NOSIG ", 150, 3.0,
                   12.0, 20.0, 1015.0},
        TMetarCase{"GustsMetresMinusAltimeter", "EDDN 121150Z 27015G25KT 9999 M02/M05 A2992", 270, 15.0, 6.21,
                   -2.0, 1013.2},
        TMetarCase{"VariableFractionMetresPerSecond", "KSFO 121156Z VRB05MPS 1 1/2SM BR 12/11 A3001", std::nullopt,
                   9.72, 1.5, 12.0, 1016.3},
        TMetarCase{"Cavok", "LSZH 121150Z 00000KT CAVOK 25/10 Q1020", 0, 0.0, 6.21, 25.0, 1020.0},
        TMetarCase{"RemarksIgnored", "PHNL 121153Z 06012KT 10SM 27/18 A3002 RMK 33/22 Q0999", 60, 12.0, 10.0,
                   27.0, 1016.6},
        TMetarCase{"Garbage", "\x01\xff 999999KT 1//2SM //// Q1 A29922 M/", std::nullopt, std::nullopt,
                   std::nullopt, std::nullopt, std::nullopt},
        TMetarCase{"Empty", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<TMetarCase>& param) { return std::string(param.param.Name); });

// Both outputs start at 99, so a value the parser fails to write stays visibly wrong.
TEST(RunwayIdent, NumbersAndDesignators) {
  std::uint8_t number = 99;
  std::uint8_t designator = 99;
  EXPECT_TRUE(fgrules::ParseRunwayIdent("08R", number, designator));
  EXPECT_EQ(number, 8);
  EXPECT_EQ(designator, wire::kDesignatorRight);
  // No letter gives kDesignatorNone; the leading zero of "08R" above still gives 8.
  EXPECT_TRUE(fgrules::ParseRunwayIdent("36", number, designator));
  EXPECT_EQ(number, 36);
  EXPECT_EQ(designator, wire::kDesignatorNone);
  EXPECT_TRUE(fgrules::ParseRunwayIdent("4C", number, designator));
  EXPECT_EQ(designator, wire::kDesignatorCenter);
  // The rejects: empty, 00 and 37 (just outside the 1 to 36 the accepted cases span), a leading
  // letter, the unknown letter W, two letters, and a letter alone.
  for (const char* bad : {"", "00", "37", "H1", "08W", "08LL", "L"})
    EXPECT_FALSE(fgrules::ParseRunwayIdent(bad, number, designator)) << bad;
}

// Each test gets its own Honolulu, parsed from the recorded navdb reply. An ASSERT in SetUp stops
// the test before its body, with the parser's error message.
class HonoluluRunwaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ParseNavdbAirport(FgTestFile("navdb-PHNL.json"), "PHNL", Honolulu, error)) << error;
    ASSERT_TRUE(Honolulu.Known);
  }
  TFgAirport Honolulu;
};

TEST_F(HonoluluRunwaysTest, FlightGearsNavigationDataGivesElevationRunwaysAndThresholds) {
  EXPECT_NEAR(Honolulu.ElevationFt, 13.0, 0.1);
  EXPECT_NEAR(Honolulu.LatitudeDeg, 21.321824, 1e-6);
  EXPECT_TRUE(Honolulu.HasMetar);
  // The indices used below (2 for 08R, 5 for 22L) rely on the runway order ParseNavdbAirport keeps
  // from the reply.
  ASSERT_EQ(Honolulu.Runways.size(), 8u);
  for (const TFgRunway& runway : Honolulu.Runways)
    EXPECT_TRUE(runway.HasThreshold) << runway.Ident;
  // FlightGear's threshold file for PHNL: 08R at 21.306803 N, 157.94585 W; 22L at 21.328822, -157.906011.
  EXPECT_EQ(Honolulu.Runways[2].Ident, "08R");
  EXPECT_NEAR(Honolulu.Runways[2].ThresholdLatitudeDeg, 21.306803, 2e-5);
  EXPECT_NEAR(Honolulu.Runways[2].ThresholdLongitudeDeg, -157.94585, 2e-5);
  EXPECT_EQ(Honolulu.Runways[5].Ident, "22L");
  EXPECT_NEAR(Honolulu.Runways[5].ThresholdLatitudeDeg, 21.328822, 2e-4);
  EXPECT_NEAR(Honolulu.Runways[5].ThresholdLongitudeDeg, -157.906011, 2e-4);
}

// Worked picks: wind 150/03 gives 08L, calm gives 26R, and 230/12 gives 22L. The calls dereference
// the result directly, so each of them needs a runway to come back.
TEST_F(HonoluluRunwaysTest, TheWindPicksTheRunwayAsFlightGearDoes) {
  // FlightGear put its own aircraft on 08L with its default wind of 150/03 (/sim/atc/runway).
  EXPECT_EQ(fgrules::WindRunway(Honolulu, 150.0, 3.0)->Ident, "08L");
  // Calm: west.
  EXPECT_EQ(fgrules::WindRunway(Honolulu, 150.0, 0.0)->Ident, "26R");
  EXPECT_EQ(fgrules::WindRunway(Honolulu, 230.0, 12.0)->Ident, "22L");
  // A default-constructed airport has no runways, and WindRunway then returns nullptr.
  EXPECT_EQ(fgrules::WindRunway(TFgAirport{}, 0.0, 0.0), nullptr);
}

TEST_F(HonoluluRunwaysTest, AnAircraftRollingAlongARunwayIsOnThatRunway) {
  // HA226's take-off roll as FlightGear reported it, and a taxiing aircraft crossing nearby.
  const auto roll = [&](double latitude, double longitude, double heading) {
    const TFgRunway* runway =
        fgrules::RunwayAlong(Honolulu, latitude, longitude, heading, 100.0, 300.0, 0.0, 150.0, 3.0);
    return runway != nullptr ? runway->Ident : std::string("none");
  };
  // Two points along 08R, both heading 88, give 08R; the same first point heading 180 gives none
  // at 218.
  EXPECT_EQ(roll(21.30655, -157.94258, 88), "08R");
  EXPECT_EQ(roll(21.30670, -157.93698, 88), "08R");
  EXPECT_EQ(roll(21.32530, -157.93000, 90), "08L");
  EXPECT_EQ(roll(21.32305, -157.93294, 270), "none");  // a taxiway south of 26R, heading west
  EXPECT_EQ(roll(21.30655, -157.94258, 180), "none");  // across the runway
  // Without thresholds, parallels are told apart by the wind.
  TFgAirport withoutThresholds = Honolulu;
  for (TFgRunway& runway : withoutThresholds.Runways)
    runway.HasThreshold = false;
  EXPECT_EQ(fgrules::RunwayAlong(withoutThresholds, 21.30655, -157.94258, 88, 100, 300, 0, 150, 3)->Ident, "08L");
}

}  // namespace
}  // namespace corvandel
