// What the station makes of a decoded position: geodetic positions from ECEF and back, heading,
// ground speed, track and vertical speed from the orientation and the body velocity, the short
// aircraft type, text fit to show, and the pilots' table (aging, chat once per line, reordered
// datagrams).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/CaseName.h"
#include "multiplayer/AircraftType.h"
#include "multiplayer/EarthFrames.h"
#include "multiplayer/MpText.h"
#include "multiplayer/TMpPilotTable.h"

namespace corvandel::multiplayer {
namespace {

using ::testing::ElementsAre;

// --- Earth frames ---------------------------------------------------------------------------------

TEST(EarthFrames, EcefOfKnownPlaces) {
  // On the equator at the prime meridian the ECEF x axis meets the surface at the semi-major axis;
  // at the pole, the semi-minor axis.
  const TVector3 origin = GeodeticToEcef({0.0, 0.0, 0.0});
  EXPECT_NEAR(origin[0], 6378137.0, 1e-6);
  EXPECT_NEAR(origin[1], 0.0, 1e-6);
  EXPECT_NEAR(origin[2], 0.0, 1e-6);
  const TVector3 pole = GeodeticToEcef({90.0, 0.0, 100.0});
  EXPECT_NEAR(pole[2], 6356752.314245 + 100.0, 1e-5);
  const TGeodetic southPole = EcefToGeodetic({0.0, 0.0, -6356752.314245 - 50.0});
  EXPECT_DOUBLE_EQ(southPole.LatitudeDeg, -90.0);
  EXPECT_NEAR(southPole.AltitudeM, 50.0, 1e-6);
}

TEST(EarthFrames, GeodeticRoundTripsWithinAMillimetre) {
  const TGeodetic places[] = {{21.324349, -157.942416, 6.6},  {49.4987, 11.0781, 318.8},    {-33.9461, 151.1772, 12000.0},
                              {89.9999, 45.0, 0.0},           {-89.5, -179.99, -400.0},      {0.0, 180.0, 120000.0},
                              {64.13, -21.94, -600.0},        {1e-9, 1e-9, 0.0}};
  for (const TGeodetic& place : places) {
    SCOPED_TRACE(std::to_string(place.LatitudeDeg) + " " + std::to_string(place.LongitudeDeg));
    const TGeodetic back = EcefToGeodetic(GeodeticToEcef(place));
    EXPECT_NEAR(back.LatitudeDeg, place.LatitudeDeg, 1e-8);
    EXPECT_NEAR(std::remainder(back.LongitudeDeg - place.LongitudeDeg, 360.0), 0.0, 1e-8);
    EXPECT_NEAR(back.AltitudeM, place.AltitudeM, 1e-3);
  }
}

struct MotionCase {
  const char* Name;
  double HeadingDeg, PitchDeg, BankDeg;
  std::array<float, 3> BodyVelocityMps;
  double GroundSpeedKt, TrackDeg, VerticalSpeedFpm;
};

void PrintTo(const MotionCase& c, std::ostream* out) {
  *out << c.Name;
}

constexpr float kHundredKnotsMps = 100.0f * 1852.0f / 3600.0f;  // 10126.97 ft/min
constexpr double kTenDegrees = 10.0 * 3.14159265358979 / 180.0;

class GroundMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(GroundMotion, FromOrientationAndBodyVelocity) {
  const MotionCase& c = GetParam();
  for (const TGeodetic place : {TGeodetic{21.32, -157.94, 100.0}, TGeodetic{-45.0, 170.0, 3000.0}, TGeodetic{70.0, 20.0, 0.0}}) {
    const std::array<float, 3> orientation =
        AngleAxisFromQuaternion(BodyOrientation(place.LatitudeDeg, place.LongitudeDeg, c.HeadingDeg, c.PitchDeg, c.BankDeg));
    const TGroundMotion motion = GroundMotionOf(place, orientation, c.BodyVelocityMps);
    EXPECT_GE(motion.HeadingDeg, 0.0);
    EXPECT_LT(motion.HeadingDeg, 360.0);
    EXPECT_NEAR(std::remainder(motion.HeadingDeg - c.HeadingDeg, 360.0), 0.0, 1e-3);
    EXPECT_NEAR(motion.GroundSpeedKt, c.GroundSpeedKt, 0.01);
    EXPECT_NEAR(std::remainder(motion.TrackDeg - c.TrackDeg, 360.0), 0.0, 0.01);
    EXPECT_NEAR(motion.VerticalSpeedFpm, c.VerticalSpeedFpm, 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroundMotion,
    ::testing::Values(MotionCase{"StillFacingWest", 270.0, 0.0, 0.0, {0.0f, 0.0f, 0.0f}, 0.0, 270.0, 0.0},
                      MotionCase{"EastboundLevel", 90.0, 0.0, 0.0, {kHundredKnotsMps, 0.0f, 0.0f}, 100.0, 90.0, 0.0},
                      MotionCase{"BankedTurnNorthwest", 315.0, 0.0, 30.0, {kHundredKnotsMps, 0.0f, 0.0f}, 100.0, 315.0, 0.0},
                      // Sliding right at 100 kt while moving forward at 100 kt: the track 45 degrees right.
                      MotionCase{"CrabbingInACrosswind", 10.0, 0.0, 0.0, {kHundredKnotsMps, kHundredKnotsMps, 0.0f},
                                 141.421, 55.0, 0.0},
                      // Nose 10 degrees up, flying along it: a sixth of the speed goes up.
                      MotionCase{"Climbing", 180.0, 10.0, 0.0, {kHundredKnotsMps, 0.0f, 0.0f}, 100.0 * std::cos(kTenDegrees),
                                 180.0, 10126.97 * std::sin(kTenDegrees)},
                      MotionCase{"SinkingLevel", 0.0, 0.0, 0.0, {0.0f, 0.0f, 5.08f}, 0.0, 0.0, -1000.0}),
    corvandel::test::CaseName());

// --- Short aircraft type --------------------------------------------------------------------------

TEST(AircraftType, FromTheModelPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"Aircraft/c172p/Models/c172p.xml", "C172"},
      {"Aircraft/777/Models/777-300ER.xml", "B77W"},
      {"Aircraft/777/Models/777-300.xml", "B773"},
      {"Aircraft/A320/Models/A320neo-CFM.xml", "A20N"},
      {"Aircraft/A320/Models/A320-200-CFM.xml", "A320"},
      {"Aircraft/CRJ700-family/Models/CRJ900.xml", "CRJ9"},
      {"Aircraft/ufo/Models/ufo.xml", "UFO"},
      {"Aircraft/Lake/Models/LA-4-200.xml", "LA-4-200"},
      {"Aircraft/SomeHomebuilt/Models/my_plane_mk2.xml", "MYPLANEM"},
      {"OpenRadar", "OPENRADA"},
      {"Aircraft/x/Models/--.xml", ""},
      {"", ""},
  };
  for (const auto& [path, type] : cases)
    EXPECT_EQ(ShortAircraftType(path), type) << path;
}

// --- Text -----------------------------------------------------------------------------------------

TEST(ShowableText, OneLineOfValidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"  Honolulu Tower, N815CV ready  ", "Honolulu Tower, N815CV ready"},
      {"line\none\ttab\x7f", "line one tab"},
      {"Gr\xc3\xbc\xc3\x9f Gott \xe2\x9c\x88", "Gr\xc3\xbc\xc3\x9f Gott \xe2\x9c\x88"},
      {"latin-1 \xfc\xdf", "latin-1 ??"},
      {"cut \xe2\x9c", "cut ??"},
      {"overlong \xc0\xaf", "overlong ??"},
      {"surrogate \xed\xa0\x80", "surrogate ???"},
      {std::string("nul\0inside", 10), "nul inside"},
      {"\n\n", ""},
  };
  for (const auto& [raw, shown] : cases)
    EXPECT_EQ(ShowableText(raw), shown);
}

// --- Pilots ---------------------------------------------------------------------------------------

class PilotTable : public ::testing::Test {
 protected:
  TMpPositionMessage Position(const char* callsign, double timeS, const char* chat = nullptr) {
    TMpPositionMessage message;
    message.Callsign = callsign;
    message.Model = "Aircraft/c172p/Models/c172p.xml";
    message.TimeS = timeS;
    message.Place = {21.32, -157.94, 30.48};
    message.PositionM = GeodeticToEcef(message.Place);
    message.HasChat = chat != nullptr;
    message.Chat = chat != nullptr ? chat : "";
    return message;
  }

  // Takes a position `ms` after the start; returns the chat line it brought, or "-".
  std::string Take(const TMpPositionMessage& message, int ms) {
    TMpChatLine line;
    const auto taken = Pilots.Take(message, Start + std::chrono::milliseconds(ms), line);
    return taken.HasChatLine ? line.Text : "-";
  }

  TMpPilotTable Pilots;
  TMpClock::time_point Start = TMpClock::time_point{} + std::chrono::hours(5);
};

TEST_F(PilotTable, ASilentPilotGoesAfterTenSeconds) {
  Take(Position("N815CV", 100.0), 0);
  Take(Position("D-EFGH", 100.0), 5000);
  std::vector<std::string> gone;
  Pilots.Expire(Start + std::chrono::milliseconds(9999), gone);
  EXPECT_TRUE(gone.empty());
  Pilots.Expire(Start + std::chrono::milliseconds(10000), gone);
  EXPECT_THAT(gone, ElementsAre("N815CV"));
  EXPECT_EQ(Pilots.Find("N815CV"), nullptr);
  ASSERT_NE(Pilots.Find("D-EFGH"), nullptr);
  EXPECT_EQ(Pilots.Find("D-EFGH")->Type, "C172");
  EXPECT_NEAR(Pilots.Find("D-EFGH")->AltitudeFt, 100.0, 1e-6);
}

TEST_F(PilotTable, EachChatLineOnceAndTheSameWordsAgainAfterAPause) {
  std::vector<std::string> lines;
  int ms = 0;
  double timeS = 10.0;
  const char* const chats[] = {"Hello", "Hello", "Hello", "ready", "ready", nullptr, "ready", "", "", "ready", "", "  "};
  for (const char* chat : chats) {
    lines.push_back(Take(Position("N815CV", timeS, chat), ms));
    ms += 100;
    timeS += 0.1;
  }
  EXPECT_THAT(lines, ElementsAre("Hello", "-", "-", "ready", "-", "-", "-", "-", "-", "ready", "-", "-"));
}

TEST_F(PilotTable, DatagramsOutOfOrderAreDroppedASimulatorStartedAgainIsNot) {
  Take(Position("N815CV", 500.0), 0);
  TMpChatLine line;
  EXPECT_TRUE(Pilots.Take(Position("N815CV", 499.5, "late"), Start + std::chrono::milliseconds(100), line).Stale);
  EXPECT_EQ(Pilots.Find("N815CV")->SenderTimeS, 500.0);
  // A clock far behind: the pilot's simulator started again.
  EXPECT_FALSE(Pilots.Take(Position("N815CV", 3.0, "back"), Start + std::chrono::milliseconds(200), line).Stale);
  EXPECT_EQ(Pilots.Find("N815CV")->SenderTimeS, 3.0);
  EXPECT_EQ(line.Text, "back");
}

TEST_F(PilotTable, NoRoomBeyondItsLimitForNewCallsignsOnly) {
  for (std::size_t i = 0; i < TMpPilotTable::kMaxPilots; ++i)
    Take(Position(("P" + std::to_string(i)).c_str(), 1.0), 0);
  TMpChatLine line;
  EXPECT_TRUE(Pilots.Take(Position("LATE", 1.0), Start, line).Full);
  EXPECT_EQ(Pilots.Find("LATE"), nullptr);
  EXPECT_FALSE(Pilots.Take(Position("P7", 2.0), Start, line).Full);
  EXPECT_EQ(Pilots.Size(), TMpPilotTable::kMaxPilots);
}

TEST_F(PilotTable, ControllersAreToldApart) {
  TMpPositionMessage station = Position("EDDN_TW", 1.0);
  station.Model = "ATC/corvandel";
  TMpPositionMessage openRadar = Position("KSFO_AP", 1.0);
  openRadar.Model = "OpenRadar";
  Take(station, 0);
  Take(openRadar, 0);
  Take(Position("N815CV", 1.0), 0);
  EXPECT_TRUE(Pilots.Find("EDDN_TW")->IsController);
  EXPECT_TRUE(Pilots.Find("KSFO_AP")->IsController);
  EXPECT_FALSE(Pilots.Find("N815CV")->IsController);
}

}  // namespace
}  // namespace corvandel::multiplayer
