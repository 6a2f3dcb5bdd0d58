// The traffic model: runway designators, the life cycle of each kind of flight, the population and
// its tables over an hour, repeatability by seed, runway choice by wind, removal, and an airport
// without runways.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "SimTestSupport.h"
#include "corvandel-sim/TTrafficModel.h"
#include "simlink/TrafficState.h"

namespace corvandel {
namespace {

using namespace trafficstate;

// --- Runway designators -----------------------------------------------------------------------

struct DesignatorCase {
  const char* Text;
  bool Valid;
  int Number;
  int Designator;
};

class RunwayDesignator : public ::testing::TestWithParam<DesignatorCase> {};

TEST_P(RunwayDesignator, ReadsNumberAndSide) {
  const DesignatorCase& c = GetParam();
  // Both outputs start at 99 so that the invalid cases, which expect 0 and 0, fail unless the
  // parser writes zeros to them when it rejects the text.
  std::uint8_t number = 99;
  std::uint8_t designator = 99;
  // The cases show the side code: no letter gives 0, L gives 1, R gives 2 and C gives 3. Numbers
  // run from 1 to 36 and may have one digit or a leading zero, so "9" and "07R" pass while "00",
  // "37", "125", "25LL" and "" fail.
  EXPECT_EQ(ParseRunwayDesignator(c.Text, number, designator), c.Valid);
  EXPECT_EQ(number, c.Number);
  EXPECT_EQ(designator, c.Designator);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunwayDesignator,
    ::testing::Values(DesignatorCase{"25L", true, 25, 1}, DesignatorCase{"10", true, 10, 0},
                      DesignatorCase{"07R", true, 7, 2}, DesignatorCase{"36C", true, 36, 3},
                      DesignatorCase{"9", true, 9, 0}, DesignatorCase{"H1", false, 0, 0},
                      DesignatorCase{"37", false, 0, 0}, DesignatorCase{"00", false, 0, 0},
                      DesignatorCase{"25X", false, 0, 0}, DesignatorCase{"25LL", false, 0, 0},
                      DesignatorCase{"125", false, 0, 0}, DesignatorCase{"", false, 0, 0}),
    [](const auto& p) {
      // gtest needs a non-empty name for each instance, so the empty text becomes "Empty" and
      // every other case gets the prefix R, as in "R25L".
      std::string name = p.param.Text;
      return name.empty() ? std::string("Empty") : "R" + name;
    });

// --- One flight at a time ---------------------------------------------------------------------

// A model with nothing but the flights a test starts.
class SingleFlight : public ::testing::Test {
 protected:
  // With auto-spawn off and a target of zero, only the flights a test passes to Spawn exist. A
  // wind from 280 at 10 makes runway 28 active, which the tests below expect until one of them
  // calls SetWind(110, 8).
  SingleFlight() {
    Model.SetAutoSpawn(false);
    Model.SetTargetCount(0);
    Model.SetWind(280, 10);
  }

  // Steps until the aircraft leaves (at most three hours), recording its states in order and checking
  // every second that its table slot matches its state and that it moves when it should.
  std::vector<std::uint8_t> Follow(std::int32_t id) {
    // Only changes of state are pushed, so a flight that taxis for many seconds adds kTaxiOut once
    // and the result lists its distinct states in the order they came.
    std::vector<std::uint8_t> states;
    // The loop allows at most 3 * 3600 = 10800 steps.
    for (int second = 0; second < 3 * 3600; ++second) {
      const TSimAircraft* before = Model.Find(id);
      // A null Find means the model has removed the flight, which is the normal end of a follow.
      if (before == nullptr) return states;
      if (states.empty() || states.back() != before->State) states.push_back(before->State);
      EXPECT_EQ(before->InGroundTable, IsGroundState(before->State)) << int(before->State);
      // The ground flag and Slot must lead back to this same aircraft through InSlot, so the table
      // and the aircraft record agree every second.
      const TSimAircraft* listed = Model.InSlot(before->InGroundTable, before->Slot);
      EXPECT_TRUE(listed != nullptr && listed->Id == id);
      const simgeo::TPosition was = before->Position;
      // The range check relies on the numeric order of the states: everything from kTakeOffRoll to
      // kFinal must move each step, while parked, pushback and taxi states are left out.
      const bool shouldMove = before->State >= kTakeOffRoll && before->State <= kFinal;
      Model.Step();
      // The flight can be removed by this very Step, so movement and altitude are checked only
      // when it is still found.
      if (const TSimAircraft* after = Model.Find(id); after != nullptr && shouldMove) {
        EXPECT_GT(simgeo::DistanceNm(was, after->Position), 0.0) << "state " << int(before->State);
        MaxAltitudeFt = std::max(MaxAltitudeFt, after->AltitudeFt);
      }
    }
    ADD_FAILURE() << "still there after three hours, state " << int(Model.Find(id)->State);
    return states;
  }

  // World must be declared before Model: members are built in declaration order, and Model's
  // initializer reads World.
  TSimWorld World = SampleAirports();
  // Seed 3 fixes the random choices, so each test sees the same flights on every run.
  TTrafficModel Model{World, *World.FindAirport("EDDN"), 3};
  double MaxAltitudeFt = 0.0;
};

TEST_F(SingleFlight, DepartureGoesFromTheStandThroughEveryStateIntoTheClimb) {
  const std::int32_t id = Model.Spawn(TSimFlightKind::Departure);
  // Spawned ids are negative, and the other tests rely on this too.
  ASSERT_LT(id, 0);
  const TSimAircraft& start = *Model.Find(id);
  EXPECT_EQ(start.Departure, "EDDN");
  EXPECT_EQ(start.RunwayNumber, 28);
  EXPECT_EQ(start.RunwayDesignator, 0);
  EXPECT_TRUE(start.InGroundTable);

  const std::vector<std::uint8_t> states = Follow(id);
  // These eleven states are the full ground sequence a departure must pass, one after another,
  // before it climbs.
  const std::vector<std::uint8_t> ground{kParked,       kFilingPlan,  kClearance,     kPushbackBack,
                                         kPushbackTurn, kStartingUp,  kPreparingTaxi, kTaxiOut,
                                         kLinedUp,      kTakeOffRoll, kClimb};
  ASSERT_GE(states.size(), ground.size());
  EXPECT_EQ(std::vector<std::uint8_t>(states.begin(), states.begin() + ground.size()), ground);
  // States are compared by number, so after kClimb a departure may only move to later states, and
  // it must be gone by kDescent at the latest.
  EXPECT_TRUE(std::is_sorted(states.begin(), states.end())) << "a departure never goes back";
  EXPECT_LE(states.back(), kDescent);
  // MaxAltitudeFt is raised only in states that move, so this shows the climb reached at least
  // 3000 ft before the flight was removed.
  EXPECT_GE(MaxAltitudeFt, 3000.0);
}

TEST_F(SingleFlight, ArrivalComesDownTheApproachLandsAndTaxisToAStand) {
  const std::int32_t id = Model.Spawn(TSimFlightKind::Arrival);
  ASSERT_LT(id, 0);
  const TSimAircraft& start = *Model.Find(id);
  EXPECT_EQ(start.Destination, "EDDN");
  EXPECT_FALSE(start.InGroundTable);
  // An arrival starts airborne at 3000 ft or more and is not in the ground table.
  EXPECT_GE(start.AltitudeFt, 3000.0);
  EXPECT_EQ(start.RunwayNumber, 28);

  const std::vector<std::uint8_t> states = Follow(id);
  // Descent may be skipped by a flight that starts close in.
  std::vector<std::uint8_t> withoutDescent = states;
  // Removing a leading kDescent lets both approach paths compare equal to the same five-state
  // list.
  if (!withoutDescent.empty() && withoutDescent.front() == kDescent)
    withoutDescent.erase(withoutDescent.begin());
  EXPECT_EQ(withoutDescent,
            (std::vector<std::uint8_t>{kInitialApproach, kFinal, kLandingRoll, kTaxiIn, kParked}));
}

TEST_F(SingleFlight, OverflightCrossesAtOneLevelAndLeaves) {
  // Five overflights run one after another, each followed until it is removed before the next is
  // spawned.
  for (int i = 0; i < 5; ++i) {
    const std::int32_t id = Model.Spawn(TSimFlightKind::Overflight);
    const double level = Model.Find(id)->AltitudeFt;
    EXPECT_GE(level, 3000.0);
    EXPECT_LE(level, 38000.0);
    // A remainder of zero means the level is a whole number of thousands of feet, for example
    // 24000 but not 24500.
    EXPECT_EQ(std::fmod(level, 1000.0), 0.0);
    // An overflight stays in kCruise from spawn to removal, so Follow records that one state only.
    EXPECT_EQ(Follow(id), std::vector<std::uint8_t>{kCruise});
  }
}

TEST_F(SingleFlight, RemovedAircraftLeavesItsSlot) {
  const std::int32_t id = Model.Spawn(TSimFlightKind::Departure);
  const int slot = Model.Find(id)->Slot;
  ASSERT_NE(Model.InSlot(true, slot), nullptr);
  // Remove hands back the removed aircraft in an optional, and its slot and its Find entry are
  // cleared.
  const auto removed = Model.Remove(id);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->Id, id);
  EXPECT_EQ(Model.InSlot(true, slot), nullptr);
  EXPECT_EQ(Model.Find(id), nullptr);
  // A second Remove of the same id finds nothing and gives an empty optional.
  EXPECT_FALSE(Model.Remove(id).has_value());
}

TEST_F(SingleFlight, WindChoosesTheRunwayAndMovesWaitingDeparturesToIt) {
  EXPECT_EQ(Model.ActiveRunwaysText(), "28");
  const std::int32_t waiting = Model.Spawn(TSimFlightKind::Departure);
  // A wind from 110 makes runway 10 active. A departure that is already waiting is moved to runway
  // 10, and a flight spawned afterwards gets it too.
  Model.SetWind(110, 8);
  EXPECT_EQ(Model.ActiveRunwaysText(), "10");
  EXPECT_EQ(Model.Find(waiting)->RunwayNumber, 10);
  EXPECT_EQ(Model.Find(Model.Spawn(TSimFlightKind::Arrival))->RunwayNumber, 10);
}

// --- The whole picture ------------------------------------------------------------------------

TEST(TrafficPopulation, KeepsItsCountAndConsistentTablesForAnHour) {
  const TSimWorld world = SampleAirports();
  const TSimAirport& busy = *world.FindAirport("EDDN");
  // Every Departure and Destination must be one of these codes.
  std::set<std::string> airports;
  for (const TSimAirport& airport : world.Airports)
    airports.insert(airport.ICAO);
  TTrafficModel model(world, busy, 42);
  model.SetTargetCount(150);
  model.Populate(1800);

  std::set<int> statesSeen;
  double lowest = 1e9;
  double highest = 0.0;
  for (int second = 0; second < 3600; ++second) {
    const auto& fleet = model.Aircraft();
    // A target of 150 is not held exactly: the fleet may drift between 100 and 190 aircraft.
    ASSERT_GE(fleet.size(), 100u);
    ASSERT_LE(fleet.size(), 190u);
    std::set<std::int32_t> ids;
    for (const TSimAircraft& aircraft : fleet) {
      ASSERT_LT(aircraft.Id, 0);
      // insert returns false in .second when the id is already in the set, so any id that appears
      // twice fails here.
      ASSERT_TRUE(ids.insert(aircraft.Id).second) << "id " << aircraft.Id << " twice";
      ASSERT_EQ(aircraft.InGroundTable, IsGroundState(aircraft.State));
      const TSimAircraft* listed = model.InSlot(aircraft.InGroundTable, aircraft.Slot);
      ASSERT_TRUE(listed != nullptr && listed->Id == aircraft.Id);
      statesSeen.insert(aircraft.State);
      if (aircraft.State == kCruise) {
        lowest = std::min(lowest, aircraft.AltitudeFt);
        highest = std::max(highest, aircraft.AltitudeFt);
      }
      // The slower checks of names and runways run only when second is a multiple of 600, that is
      // six times in the hour.
      if (second % 600 == 0) {
        EXPECT_EQ(airports.count(aircraft.Departure), 1u) << aircraft.Departure;
        EXPECT_EQ(airports.count(aircraft.Destination), 1u) << aircraft.Destination;
        EXPECT_FALSE(aircraft.AtcId.empty());
        EXPECT_LE(aircraft.AtcId.size(), 14u);
        // A runway number of 0 means no runway is assigned. Any other value must be 10 or 28.
        if (aircraft.RunwayNumber != 0) {
          EXPECT_TRUE(aircraft.RunwayNumber == 10 || aircraft.RunwayNumber == 28);
        }
      }
    }
    // This counts the filled slots of both tables, kTableLength each. Together with the
    // per-aircraft check above, an equal count shows that each aircraft is listed once and that no
    // slot holds an aircraft that is gone.
    int listedCount = 0;
    for (const bool ground : {true, false}) {
      for (int slot = 0; slot < TTrafficModel::kTableLength; ++slot)
        listedCount += model.InSlot(ground, slot) != nullptr;
    }
    ASSERT_EQ(listedCount, static_cast<int>(fleet.size())) << "every aircraft in exactly one slot";
    model.Step();
  }
  // The loop walks the state numbers from kParked to kTaxiIn and so relies on those states being
  // numbered without gaps.
  for (int state = kParked; state <= kTaxiIn; ++state) {
    if (state == kPushbackTurn) continue;  // a few seconds long: not always caught
    EXPECT_EQ(statesSeen.count(state), 1u) << "state " << state << " never seen";
  }
  // The cruise levels must spread over the range: at least one overflight at or below 6000 ft and
  // at least one at or above 30000 ft.
  EXPECT_LE(lowest, 6000.0);
  EXPECT_GE(highest, 30000.0);
}

TEST(TrafficPopulation, TheSeedRepeatsTheTraffic) {
  const TSimWorld world = SampleAirports();
  // Each call builds a fresh model from the seed, runs Populate(300) and 60 steps, and keeps only
  // id, AtcId and latitude.
  const auto snapshot = [&](std::uint64_t seed) {
    TTrafficModel model(world, *world.FindAirport("EDDN"), seed);
    model.SetTargetCount(120);
    model.Populate(300);
    for (int i = 0; i < 60; ++i)
      model.Step();
    // The map is keyed by id, so two snapshots are equal only when the same ids carry the same
    // callsigns and bit-identical latitudes.
    std::map<std::int32_t, std::pair<std::string, double>> fleet;
    for (const TSimAircraft& aircraft : model.Aircraft())
      fleet[aircraft.Id] = {aircraft.AtcId, aircraft.Position.LatitudeDeg};
    return fleet;
  };
  EXPECT_EQ(snapshot(7), snapshot(7));
  // Seeds 7 and 8 must give different traffic.
  EXPECT_NE(snapshot(7), snapshot(8));
}

TEST(TrafficPopulation, AnAirportWithoutRunwaysStillHasTraffic) {
  TSimWorld world;
  // Both airports have an empty runway list, so no runway can ever be chosen.
  world.Airports.push_back({"EDXX", {50.0, 10.0}, {}});
  world.Airports.push_back({"EDYY", {50.5, 10.5}, {}});
  TTrafficModel model(world, world.Airports[0], 5);
  model.SetTargetCount(60);
  model.Populate(600);
  // Here Populate brings the fleet to exactly the target of 60.
  EXPECT_EQ(model.Aircraft().size(), 60u);
  // With no runway, the active runways text is "-".
  EXPECT_EQ(model.ActiveRunwaysText(), "-");
  const std::int32_t departure = model.Spawn(TSimFlightKind::Departure);
  const std::int32_t arrival = model.Spawn(TSimFlightKind::Arrival);
  std::set<int> departureStates;
  std::set<int> arrivalStates;
  for (int second = 0; second < 3600; ++second) {
    model.Step();
    for (const TSimAircraft& aircraft : model.Aircraft())
      EXPECT_EQ(aircraft.RunwayNumber, 0);
    if (const TSimAircraft* a = model.Find(departure)) departureStates.insert(a->State);
    if (const TSimAircraft* a = model.Find(arrival)) arrivalStates.insert(a->State);
  }
  // Without runways the departure must still reach the take-off roll and the climb, and the
  // arrival must still reach the landing roll and taxi in.
  EXPECT_EQ(departureStates.count(kTakeOffRoll), 1u);
  EXPECT_EQ(departureStates.count(kClimb), 1u);
  EXPECT_EQ(arrivalStates.count(kLandingRoll), 1u);
  EXPECT_EQ(arrivalStates.count(kTaxiIn), 1u);
}

// Overflights come from and go to one of the three airports nearest in bearing to where they enter
// and leave the picture, on any side of north: a ring of airports every 5 degrees (some twice, at
// one place) around the busy one, and every flight's airports checked against all of them.
TEST(TrafficPopulation, OverflightsConnectAirportsInTheirDirection) {
  TSimWorld world;
  world.Airports.push_back({"BUSY", {50.0, 10.0}, {}});
  for (int degrees = 0; degrees < 360; degrees += 5) {
    // The ring holds 72 airports named R0 to R355, 150 from the busy airport on each bearing. At
    // 0, 45, 90 and so on, a T airport stands at the same place, which gives those bearings two
    // equally close airports.
    const simgeo::TPosition place = simgeo::Move({50.0, 10.0}, degrees, 150.0);
    world.Airports.push_back({"R" + std::to_string(degrees), place, {}});
    if (degrees % 45 == 0) world.Airports.push_back({"T" + std::to_string(degrees), place, {}});
  }
  // NEAR lies 3 east of the busy airport. It is left out of the reference ring, and the test
  // requires that it never be an overflight's departure.
  world.Airports.push_back({"NEAR", simgeo::Move({50.0, 10.0}, 90.0, 3.0), {}});
  const TSimAirport& busy = world.Airports.front();
  TTrafficModel model(world, busy, 3);
  model.SetAutoSpawn(false);

  // The largest angle off the bearing among the three airports closest to it.
  const auto thirdClosest = [&](double bearing) {
    // This sorts the absolute turn from the bearing to each ring airport and takes the third
    // smallest. For a bearing of 47, R45 and T45 are 2 off and R50 is 3 off, so any airport up to
    // 3 off passes and R40, at 7 off, fails. A bearing of 358 wraps the same way onto R0, T0 and
    // R355.
    std::vector<double> offs;
    for (const TSimAirport& airport : world.Airports) {
      if (&airport == &busy || airport.ICAO == "NEAR") continue;
      offs.push_back(std::abs(simgeo::TurnDeg(bearing, simgeo::BearingDeg(busy.Position, airport.Position))));
    }
    std::sort(offs.begin(), offs.end());
    return offs[2];
  };
  const auto off = [&](double bearing, const std::string& icao) {
    const TSimAirport* airport = world.FindAirport(icao);
    return std::abs(simgeo::TurnDeg(bearing, simgeo::BearingDeg(busy.Position, airport->Position)));
  };
  // The 400 overflights are spawned and removed at once, without stepping, so each one is seen at
  // its entry point.
  for (int flight = 0; flight < 400; ++flight) {
    const std::int32_t id = model.Spawn(TSimFlightKind::Overflight);
    ASSERT_NE(id, 0);
    // The aircraft is copied before Remove, because the model's record is gone once the flight is
    // removed.
    const TSimAircraft aircraft = *model.Find(id);
    model.Remove(id);
    // A new overflight stands where it enters; its goal is where it leaves.
    const double inbound = simgeo::BearingDeg(busy.Position, aircraft.Position);
    const double outbound = simgeo::BearingDeg(busy.Position, aircraft.Goal);
    ASSERT_NE(aircraft.Departure, "NEAR");
    // The 1e-6 allows for rounding when two airports are the same angle off, as R45 and T45 are.
    EXPECT_LE(off(inbound, aircraft.Departure), thirdClosest(inbound) + 1e-6)
        << aircraft.Departure << " for " << inbound;
    EXPECT_LE(off(outbound, aircraft.Destination), thirdClosest(outbound) + 1e-6)
        << aircraft.Destination << " for " << outbound;
  }
}

}  // namespace
}  // namespace corvandel
