// The console's traffic controller against the module side that every simulator source feeds: what
// a source publishes (own aircraft, time, traffic) is what the controller's poll takes from it, and
// what the controller sends (remove request from the delete command and from a runway closure, ATC
// text, weather request) is what the source is told.

#include "radar/TAirport.h"
#include "simlink/RecordingSource.h"
#include "simlink/TSimulatorModule.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"
#include "traffic/TrafficTestSupport.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>
#include <vector>

namespace corvandel::test {
namespace {

using ::testing::ElementsAre;

class WireRoundTrip : public ControllerTest {
 protected:
  void ForgetGpsValues() {
    const std::uint8_t zeros[8] = {};
    for (std::uint32_t offset : {fsoffset::kGpsLatitude, fsoffset::kGpsLongitude, fsoffset::kGpsAltitude})
      Emulator.Poke(offset, zeros, sizeof zeros);
  }

  TRecordingSource Source;
  TSimEventLog Log{nullptr};
  TSimulatorModule Module{Emulator, Source, Log};
};

struct OwnCase {
  const char* Name;
  TOwnAircraftData Own;
  int SecondsOfDay;
};

class OwnAircraftRoundTrip : public WireRoundTrip, public ::testing::WithParamInterface<OwnCase> {};

TEST_P(OwnAircraftRoundTrip, ThePollTakesWhatTheSourcePublished) {
  const OwnCase& c = GetParam();
  TWorldSnapshot snapshot;
  snapshot.Own = c.Own;
  snapshot.SecondsOfDay = c.SecondsOfDay;
  Module.Publish(snapshot);
  Poll();
  EXPECT_EQ(ATC.Latitude, c.Own.LatitudeDeg);
  EXPECT_EQ(ATC.Longitude, c.Own.LongitudeDeg);
  EXPECT_NEAR(ATC.Altitude, c.Own.AltitudeFt, 1e-9);
  EXPECT_EQ(ATC.Name, c.Own.Airline.substr(0, 23) + " " + c.Own.FlightNumber.substr(0, 11));
  EXPECT_EQ(ATC.GetOnGround() != 0, c.Own.OnGround);
  EXPECT_EQ(ATC.GetCOMFrequency(), wire::Com1Digits(c.Own.Com1));
  EXPECT_DOUBLE_EQ(ATC.GetLocalTime(), (((c.SecondsOfDay % 86400) + 86400) % 86400) / 86400.0);

  // A simulator without the GPS values: the halves, decoded the console's way.
  ForgetGpsValues();
  Poll();
  EXPECT_NEAR(ATC.Latitude, c.Own.LatitudeDeg, 1e-7);
  EXPECT_NEAR(std::remainder(ATC.Longitude - c.Own.LongitudeDeg, 360.0), 0.0, 1e-7);
  EXPECT_EQ(ATC.Altitude, std::trunc(c.Own.AltitudeFt / wire::kFeetPerMetre))
      << "whole metres of the high half, unscaled";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnAircraftRoundTrip,
    ::testing::Values(
        OwnCase{"Nuremberg", {49.49867, 11.0775, 1046.0, true, "Corvandel Air", "CVA101", 0x1825}, 12 * 3600},
        OwnCase{"SouthWest",
                {-33.95, -70.8125, 4500.0, false, "LATAM", "LA800", 0x2175},
                23 * 3600 + 59 * 60 + 59},
        OwnCase{"AntimeridianEast", {-16.75, 179.99999, 35000.0, false, "Fiji", "FJ911", 0x3699}, 0},
        OwnCase{"AntimeridianWest", {64.5, -179.99999, 2000.0, false, "Alaska", "AS1", 0x1800}, 59},
        OwnCase{"BelowSeaLevel", {31.5, 35.4, -1365.5, true, "Dead Sea Air", "DS1", 0x1947}, 86400 + 3600},
        OwnCase{"LongestTexts",
                {51.47, -0.4543, 83.0, true, std::string(23, 'A'), std::string(11, 'F'), 0x2910},
                3600},
        OwnCase{
            "TextsCut", {40.64, -73.78, 13.0, true, std::string(30, 'B'), std::string(20, 'G'), 0x2000}, 7}),
    CaseName{});

TEST_F(WireRoundTrip, TrafficRecordsHoldWhatTheSourceListed) {
  TWorldSnapshot snapshot;
  snapshot.Ground[0].Entry = {-101, 49.49f, 11.07f, -50.0f, 0x4000, "DLH4TK", trafficstate::kParked, 0x2185};
  snapshot.Ground[0].Supplement = {"EDDN", "EDDF", 28, wire::kDesignatorLeft};
  snapshot.Ground[95].Entry = {-102,  -33.9f, 151.2f, 0.0f, 0, "ABCDEFGHIJKLMN", trafficstate::kTaxiIn,
                               0x2175};
  snapshot.Ground[95].Supplement = {"NZAA", "YSSY", 16, wire::kDesignatorRight};
  snapshot.Airborne[0].Entry = {-103,  64.8f, -179.99f, 37000.0f, 0xFFFF, "AAL2", trafficstate::kCruise,
                                0x2910};
  snapshot.Airborne[0].Supplement = {"PANC", "UHPP", 0, wire::kDesignatorNone};
  Module.PublishTraffic(snapshot.Ground, snapshot.Airborne);
  Poll();

  ASSERT_EQ(ATC.GetAircraftList().size(), 3u);
  const std::pair<const TTrafficListing*, int> listed[] = {
      {&snapshot.Ground[0], 0}, {&snapshot.Ground[95], 95}, {&snapshot.Airborne[0], TATC::kAirborneSlotBase}};
  for (const auto& [listing, slot] : listed) {
    const TTrafficEntryData& entry = listing->Entry;
    const TAircraft* aircraft = ATC.FindAircraft(entry.Id);
    ASSERT_NE(aircraft, nullptr) << entry.ATCId;
    EXPECT_EQ(ATC.GetSlot(slot).Id(), entry.Id);
    EXPECT_EQ(aircraft->Key, -entry.Id);
    EXPECT_EQ(aircraft->ATCId, entry.ATCId);
    EXPECT_EQ(aircraft->TrackLatitude, static_cast<double>(entry.LatitudeDeg));
    EXPECT_EQ(aircraft->TrackLongitude, static_cast<double>(entry.LongitudeDeg));
    EXPECT_EQ(aircraft->TrackAltitude, static_cast<std::int32_t>(entry.AltitudeFt));
    EXPECT_EQ(aircraft->Heading, entry.Heading);
    EXPECT_EQ(aircraft->State, entry.State);
    EXPECT_EQ(aircraft->COM1, entry.COM1);
    EXPECT_EQ(aircraft->Departure, listing->Supplement.Departure);
    EXPECT_EQ(aircraft->Destination, listing->Supplement.Destination);
    EXPECT_EQ(aircraft->RunwayNumber, listing->Supplement.RunwayNumber);
    EXPECT_EQ(aircraft->RunwayDesignator, listing->Supplement.RunwayDesignator);
  }
}

TEST_F(WireRoundTrip, DeleteCommandAndRunwayClosureSendTheSameRequest) {
  TWorldSnapshot snapshot;
  snapshot.Ground[4].Entry = {-4711, 49.49f, 11.07f, 0.0f, 0, "EWG1", trafficstate::kPreparingTaxi, 0x2175};
  snapshot.Ground[4].Supplement = {"EDDN", "EDDL", 28, wire::kDesignatorCenter};
  snapshot.Ground[5].Entry = {-4712, 49.49f, 11.07f, 0.0f, 0, "EWG2", trafficstate::kTaxiOut, 0x2175};
  snapshot.Ground[5].Supplement = {"EDDN", "EDDL", 28, wire::kDesignatorCenter};
  Module.PublishTraffic(snapshot.Ground, snapshot.Airborne);
  Poll();

  ATC.RemoveAircraft(TATC::SimIdOfKey(5000));
  ATC.RemoveAircraft(TATC::SimIdOfKey(std::numeric_limits<std::int32_t>::min()));
  Drain();
  EXPECT_THAT(Source.Removed, ElementsAre(-5000, std::numeric_limits<std::int32_t>::min()));

  Source.Removed.clear();
  ATC.CloseRunway(28, "C");
  Poll();
  EXPECT_THAT(Source.Removed, ElementsAre(-4711)) << "only the aircraft that has not started to taxi";
  ATC.CloseRunway(28, "X");
  EXPECT_EQ(ATC.GetClosedDesignator(), wire::kDesignatorCenter) << "an unknown letter keeps the designator";
}

TEST_F(WireRoundTrip, AtcTextReachesTheSource) {
  EXPECT_EQ(ATC.SendATCMessage("DLH4TK RWY 28 CLEARED TO LAND"), "DLH4TK RWY 28 CLEARED TO LAND");
  Drain();
  EXPECT_THAT(Source.Texts, ElementsAre("DLH4TK RWY 28 CLEARED TO LAND"));
  EXPECT_THAT(Source.Controls, ElementsAre(fsoffset::kMessageControlShow));
}

TEST_F(WireRoundTrip, WeatherOfTheCentreAirportOrTheValuesKept) {
  Source.Weather = {1009.5, 7.0, -3, 250, 14};
  TAirport eddn;
  eddn.ICAO = "EDDN";
  ATC.SetAirport(&eddn);
  Poll();
  EXPECT_THAT(Source.Asked, ElementsAre("EDDN"));
  EXPECT_EQ(ATC.GetPressure(), 1009);
  EXPECT_EQ(ATC.GetVisibility(), 7);
  EXPECT_EQ(ATC.GetTemperature(), -3);
  EXPECT_EQ(ATC.GetWindDirection(), 250);
  EXPECT_EQ(ATC.GetWindSpeed(), 14);
  EXPECT_EQ(ATC.GetReplyVisibility(), 700);

  // A station the source has no weather for: the reply names none and the values stay.
  TAirport other;
  other.ICAO = "LOWW";
  ATC.SetAirport(&other);
  Poll();
  EXPECT_EQ(ATC.GetPressure(), 1009);
  EXPECT_EQ(ATC.GetWindSpeed(), 14);
  EXPECT_EQ(wire::WeatherStation(ATC.GetWeatherBlock().data()), "");
}

}  // namespace
}  // namespace corvandel::test
