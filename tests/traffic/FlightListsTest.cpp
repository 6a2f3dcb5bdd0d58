// The flight lists of the centre airport built from aircraft records: who is a departure and who
// an arrival, their order, the runway queues and the closed runway among them.

#include "radar/TAirport.h"
#include "simlink/TrafficState.h"
#include "traffic/TFlightLists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corvandel {
namespace {

using namespace trafficstate;
using ::testing::ElementsAre;

// Fixture holding a centre airport, the aircraft records built by Add, and the lists under test;
// each test fills Aircraft and then calls Lists.Update.
class FlightListsTest : public ::testing::Test {
 protected:
  // A fixed position for the airport lets Add place aircraft by a northward distance in nautical
  // miles.
  FlightListsTest() {
    Airport.ICAO = "EDDN";
    Airport.Latitude = 49.5;
    Airport.Longitude = 11.0;
  }

  // An aircraft `northNm` north of the airport.
  TAircraft& Add(std::int32_t key, const std::string& from, const std::string& to, std::uint8_t state,
                 std::uint8_t runway = 0, std::uint8_t designator = 0, double northNm = 0.0) {
    // The callsign is "DLH" plus the key, so an expected row such as "DLH3" follows from the key
    // alone.
    auto aircraft = std::make_unique<TAircraft>();
    aircraft->Key = key;
    aircraft->ATCId = "DLH" + std::to_string(key);
    aircraft->Departure = from;
    aircraft->Destination = to;
    aircraft->State = state;
    aircraft->RunwayNumber = runway;
    aircraft->RunwayDesignator = designator;
    // The distance is turned into degrees of latitude; a negative northNm places the aircraft
    // south, and -12.5 gives the 12.5 nm the arrivals test expects.
    aircraft->TrackLatitude = Airport.Latitude + northNm / kNmPerDegreeLatitude;
    aircraft->TrackLongitude = Airport.Longitude;
    // A default level of 3000; the descent case raises it to 21000 to get the "FL210" text.
    aircraft->TrackAltitude = 3000;
    Aircraft.push_back(std::move(aircraft));
    return *Aircraft.back();
  }

  TAirport Airport;
  std::vector<std::unique_ptr<TAircraft>> Aircraft;
  TFlightLists Lists;
};

// Only EDDN departures still on the ground count: key 5 departs elsewhere, key 6 is airborne and
// key 7 is gone. Runway 10 comes before 28, and within 28 the order is take-off roll, lined up,
// parked.
TEST_F(FlightListsTest, DeparturesByRunwayNearestToTakeOffFirstWithTheirQueues) {
  Add(1, "EDDN", "EDDF", kParked, 28);
  Add(2, "EDDN", "EDDM", kLinedUp, 28);
  Add(3, "EDDN", "EDDL", kTaxiOut, 10);
  Add(4, "EDDN", "EDDK", kTakeOffRoll, 28);
  Add(5, "EDDF", "EDDM", kTaxiOut, 28);           // another airport's departure
  Add(6, "EDDN", "EDDF", kClimb, 28);             // already airborne
  Add(7, "EDDN", "EDDF", kParked, 28).Gone = true;  // gone
  // Passing -1 for both runway arguments closes no runway.
  Lists.Update(Aircraft, &Airport, -1, -1);
  ASSERT_EQ(Lists.Departures().size(), 4u);
  EXPECT_EQ(Lists.Departures()[0], (TDepartureRow{3, "DLH3", "taxiing out", "10", "EDDL"}));
  EXPECT_EQ(Lists.Departures()[1], (TDepartureRow{4, "DLH4", "taking off", "28", "EDDK"}));
  EXPECT_EQ(Lists.Departures()[2], (TDepartureRow{2, "DLH2", "holding", "28", "EDDM"}));
  EXPECT_EQ(Lists.Departures()[3], (TDepartureRow{1, "DLH1", "parked", "28", "EDDF"}));
  // One queue per runway with its count: one aircraft on 10, three on 28 (keys 1, 2 and 4).
  EXPECT_THAT(Lists.Queues(), ElementsAre(TRunwayQueue{"10", 1, false}, TRunwayQueue{"28", 3, false}));
  EXPECT_TRUE(Lists.Arrivals().empty());
}

// Arrivals to EDDN come nearest first (4, 12.5, 30 nm). The parked aircraft is left out even
// though its destination is EDDN.
TEST_F(FlightListsTest, ArrivalsSortedByDistanceWithLevelAndState) {
  Add(1, "EDDF", "EDDN", kDescent, 28, 0, 30.0).TrackAltitude = 21000;
  Add(2, "EDDM", "EDDN", kFinal, 28, 0, 4.0);
  Add(3, "EDDL", "EDDN", kInitialApproach, 28, 0, -12.5);
  Add(4, "EDDL", "EDDN", kParked, 28, 0, 0.0);  // at its stand: not arriving
  Lists.Update(Aircraft, &Airport, -1, -1);
  ASSERT_EQ(Lists.Arrivals().size(), 3u);
  EXPECT_EQ(Lists.Arrivals()[0].Key, 2);
  EXPECT_EQ(Lists.Arrivals()[0].State, "final");
  EXPECT_NEAR(Lists.Arrivals()[0].DistanceNm, 4.0, 1e-6);
  EXPECT_EQ(Lists.Arrivals()[1].Key, 3);
  EXPECT_NEAR(Lists.Arrivals()[1].DistanceNm, 12.5, 1e-6);
  EXPECT_EQ(Lists.Arrivals()[1].State, "approach");
  EXPECT_EQ(Lists.Arrivals()[2].Level, "FL210");
  EXPECT_EQ(Lists.Arrivals()[2].State, "descent");
}

// Closing 28 flags its queue. Closing 10, which has no aircraft, adds an empty flagged queue after
// the others. A null airport empties the queues.
TEST_F(FlightListsTest, TheClosedRunwayIsListedWithOrWithoutAQueue) {
  Add(1, "EDDN", "EDDF", kParked, 28);
  Lists.Update(Aircraft, &Airport, 28, 0);
  EXPECT_THAT(Lists.Queues(), ElementsAre(TRunwayQueue{"28", 1, true}));
  Lists.Update(Aircraft, &Airport, 10, 0);
  EXPECT_THAT(Lists.Queues(), ElementsAre(TRunwayQueue{"28", 1, false}, TRunwayQueue{"10", 0, true}));
  Lists.Update(Aircraft, nullptr, 10, 0);
  EXPECT_TRUE(Lists.Queues().empty()) << "no centre airport, no lists";
}

}  // namespace
}  // namespace corvandel
