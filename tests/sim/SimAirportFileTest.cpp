// Reading the airport file into the simulator's world: the sample data, properties as attributes or
// child elements, and files that cannot be flown with a message naming the place.

#include <gtest/gtest.h>

#include <string>

#include "corvandel-sim/SimAirportFile.h"

namespace corvandel {
namespace {

// Joins the test-data directory and a file name with a slash, so each case names its file by its
// bare name.
std::string Data(const char* name) {
  return std::string(CORVANDEL_TEST_DATA) + "/" + name;
}

// Each expectation on EDDN and EDDM pins a value the sample file holds, so editing that file can
// break this test.
TEST(SimAirportFile, ReadsTheSampleData) {
  TSimWorld world;
  std::string error;
  ASSERT_TRUE(LoadSimWorld(CORVANDEL_SAMPLE_AIRPORTS, world, error)) << error;
  // Only a lower bound on the count, so the sample file can grow without breaking the test.
  EXPECT_GT(world.Airports.size(), 40u);
  EXPECT_FALSE(world.VORs.empty());
  EXPECT_FALSE(world.DMEs.empty());
  EXPECT_FALSE(world.NDBs.empty());
  const TSimAirport* eddn = world.FindAirport("EDDN");
  ASSERT_NE(eddn, nullptr);
  // Coordinates are read as whole degrees plus decimal minutes: 49° 29.92' gives 49 + 29.92 / 60
  // degrees.
  EXPECT_NEAR(eddn->Position.LatitudeDeg, 49.0 + 29.92 / 60.0, 1e-9);
  EXPECT_NEAR(eddn->Position.LongitudeDeg, 11.0 + 4.65 / 60.0, 1e-9);
  ASSERT_EQ(eddn->Runways.size(), 2u);
  const TSimRunway& ten = eddn->Runways[0];
  EXPECT_EQ(ten.Designator, "10");
  EXPECT_EQ(ten.Number, 10);
  // A bare number such as "10" has designator code 0, while 08L below has code 1.
  EXPECT_EQ(ten.DesignatorCode, 0);
  EXPECT_DOUBLE_EQ(ten.Threshold.LatitudeDeg, 49.500554);
  EXPECT_EQ(ten.LengthFt, 8843);
  EXPECT_EQ(ten.WidthFt, 148);
  EXPECT_EQ(ten.DirectionDeg, 99);
  const TSimAirport* eddm = world.FindAirport("EDDM");
  ASSERT_NE(eddm, nullptr);
  ASSERT_EQ(eddm->Runways.size(), 4u);
  EXPECT_EQ(eddm->Runways[0].Number, 8);
  EXPECT_EQ(eddm->Runways[0].DesignatorCode, 1);  // 08L
}

TEST(SimAirportFile, TakesPropertiesFromAttributesOrChildElements) {
  TSimWorld world;
  std::string error;
  ASSERT_TRUE(LoadSimWorld(Data("child-elements.xml"), world, error)) << error;
  ASSERT_EQ(world.Airports.size(), 2u);
  const TSimAirport& first = world.Airports[0];
  EXPECT_EQ(first.ICAO, "EDXA");
  EXPECT_NEAR(first.Position.LatitudeDeg, 49.0 + 29.87 / 60.0, 1e-9);
  ASSERT_EQ(first.Runways.size(), 3u);
  EXPECT_EQ(first.Runways[0].Number, 25);
  EXPECT_EQ(first.Runways[0].DesignatorCode, 1);
  EXPECT_EQ(first.Runways[0].LengthFt, 9000);
  EXPECT_EQ(first.Runways[0].DirectionDeg, 248);
  // Both runways report 9000 ft although the second also carries a different length in a child
  // element, so the attribute is the one kept.
  EXPECT_EQ(first.Runways[1].LengthFt, 9000) << "the attribute wins over the child element";
  EXPECT_EQ(first.Runways[2].Number, 0) << "a helipad has no runway number";
  // An airport with no runways still loads, as an empty list and not as an error.
  EXPECT_TRUE(world.Airports[1].Runways.empty());
  EXPECT_DOUBLE_EQ(world.Airports[1].Position.LongitudeDeg, -9.25);
  EXPECT_EQ(world.VORs.size(), 1u);
  EXPECT_TRUE(world.DMEs.empty());
  EXPECT_EQ(world.NDBs.size(), 2u);
}

// Each bad file must fail with an error that names both the place in the file and the file name
// itself.
TEST(SimAirportFile, RefusesWhatItCannotFlyWithAMessage) {
  const struct {
    const char* File;
    const char* Message;
  } cases[] = {
      {"bad-coordinate.xml", "airport EDXC: LAT \"N49\" is not a coordinate"},
      {"bad-runway.xml", "airport EDXA, runway 10: LENGTH \"long\" is not a whole number"},
      {"three-groups.xml", "needs four groups (airports, VORs, DMEs, NDBs), has 3"},
      {"missing.xml", "cannot be opened"},
  };
  for (const auto& c : cases) {
    TSimWorld world;
    std::string error;
    // The file name is streamed on failure so the failing case can be told apart.
    EXPECT_FALSE(LoadSimWorld(Data(c.File), world, error)) << c.File;
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
    EXPECT_NE(error.find(c.File), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace corvandel
