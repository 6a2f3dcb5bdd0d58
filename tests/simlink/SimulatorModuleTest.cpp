// The module side that every simulator source feeds, seen through the real client over the
// in-process transport: what a source publishes reads back field by field the way the console
// decodes it, and what the console's requests carry (remove request, text display, weather request,
// hot keys) reaches the source unchanged.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "RecordingSource.h"
#include "SimlinkTestSupport.h"
#include "simlink/FSOffsets.h"
#include "simlink/TSimulatorModule.h"
#include "simlink/TrafficState.h"
#include "simlink/WireBytes.h"
#include "simlink/WireFormat.h"

namespace corvandel {
namespace {

using ::testing::ElementsAre;

// Fixture that puts a TSimulatorModule on the base fixture's emulator and keeps every log line it
// writes, so each test can check both what the recording source received and what the module
// logged about it.
class SimulatorModuleTest : public LoopbackLinkTest {
 protected:
  // The members below are built before SetUp runs, so the module is already in place when OpenLink
  // performs the version check, and that check lands in Lines.
  void SetUp() override { OpenLink(); }

  // Log lines whose event is `event`.
  std::vector<std::string> Events(const std::string& event) const {
    // Each line's first nine characters are skipped. A line matches when the rest is exactly the
    // event or starts with the event and a space, so asking for "remove" does not pick up
    // "remove-ignored ...". compare and substr throw std::out_of_range for a line shorter than
    // nine characters.
    std::vector<std::string> found;
    for (const std::string& line : Lines) {
      if (line.compare(9, event.size() + 1, event + " ") == 0 || line.substr(9) == event)
        found.push_back(line.substr(9));
    }
    return found;
  }

  TRecordingSource Source;
  std::vector<std::string> Lines;
  // The callback captures this and appends each finished log line to Lines, which is declared just
  // above and so exists before Log is constructed.
  TSimEventLog Log{[this](const std::string& line) { Lines.push_back(line); }};
  // Built from Emulator (a base member), Source and Log, all of which are constructed before it,
  // so it can use them from its first call.
  TSimulatorModule Module{Emulator, Source, Log};
};

// Every listing shares one position, heading, COM1 and supplement; only the id, identification and
// state vary, so the slots stay distinguishable.
TTrafficListing Aircraft(std::int32_t id, const std::string& atcId, std::uint8_t state) {
  TTrafficListing listing;
  listing.Entry = {id, -33.95f, 151.25f, -120.5f, 0x8000, atcId, state, 0x1947};
  listing.Supplement = {"YSSY", "NZAA", 34, wire::kDesignatorLeft};
  return listing;
}

// Publishes one snapshot, reads every touched field back over the link in a single batch, and
// decodes it with the console's conversions; Airborne[4] is never filled and serves as the
// empty-slot case.
TEST_F(SimulatorModuleTest, PublishedSnapshotReadsBackAsTheConsoleDecodesIt) {
  TWorldSnapshot snapshot;
  snapshot.Own = {-33.9461, 151.1772, -42.0, false, "Corvandel Air Pacific Ltd", "CVA101XXXXXXX", 0x2175};
  // 86398 seconds, which must come back as 23:59:58.
  snapshot.SecondsOfDay = 23 * 3600 + 59 * 60 + 58;
  snapshot.Ground[0] = Aircraft(-1, "QFA1", trafficstate::kTaxiOut);
  snapshot.Ground[95] = Aircraft(-2, "ABCDEFGHIJKLMN", trafficstate::kParked);
  snapshot.Airborne[3] = Aircraft(std::numeric_limits<std::int32_t>::min(), "VOZ", trafficstate::kFinal);
  Module.Publish(snapshot);

  std::array<TrafficEntry, 4> entries;
  std::array<TrafficSupplement, 4> supplements;
  const std::uint32_t entryOffsets[] = {fsoffset::GroundTrafficEntry(0), fsoffset::GroundTrafficEntry(95),
                                        fsoffset::AirborneTrafficEntry(3), fsoffset::AirborneTrafficEntry(4)};
  const std::uint32_t supplementOffsets[] = {
      fsoffset::GroundTrafficSupplement(0), fsoffset::GroundTrafficSupplement(95),
      fsoffset::AirborneTrafficSupplement(3), fsoffset::AirborneTrafficSupplement(4)};
  // These reads are only queued. The buffers are filled when the one Process call below runs the
  // whole batch, so nothing may be checked before it returns.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Link.Read(entryOffsets[i], TrafficEntry::kSize, entries[i].Bytes.data());
    Link.Read(supplementOffsets[i], TrafficSupplement::kSize, supplements[i].Bytes.data());
  }
  // Latitude, longitude and altitude each arrive as two four-byte halves, low then high, which
  // split() joins again below.
  std::uint8_t halves[6][4] = {};
  const std::uint32_t halfOffsets[] = {fsoffset::kLatitude,  fsoffset::kLatitudeHigh,
                                       fsoffset::kLongitude, fsoffset::kLongitudeHigh,
                                       fsoffset::kAltitude,  fsoffset::kAltitudeHigh};
  for (int i = 0; i < 6; ++i)
    Link.Read(halfOffsets[i], fsoffset::kPositionHalfSize, halves[i]);
  std::uint8_t gps[3][8] = {};
  Link.Read(fsoffset::kGpsLatitude, 8, gps[0]);
  Link.Read(fsoffset::kGpsLongitude, 8, gps[1]);
  Link.Read(fsoffset::kGpsAltitude, 8, gps[2]);
  std::uint8_t airline[fsoffset::kAirlineSize] = {};
  std::uint8_t flight[fsoffset::kFlightNumberSize] = {};
  // Preset to 0xFF so that the zero expected later can only have been written by the module.
  std::uint8_t onGround[2] = {0xFF, 0xFF};
  std::uint8_t com1[2] = {};
  wire::TTimeOfDay time;
  Link.Read(fsoffset::kAirline, fsoffset::kAirlineSize, airline);
  Link.Read(fsoffset::kFlightNumber, fsoffset::kFlightNumberSize, flight);
  Link.Read(fsoffset::kOnGround, 2, onGround);
  Link.Read(fsoffset::kCom1, 2, com1);
  Link.Read(fsoffset::kLocalHour, 1, &time.Hour);
  Link.Read(fsoffset::kLocalMinute, 1, &time.Minute);
  Link.Read(fsoffset::kLocalSecond, 1, &time.Second);
  ASSERT_TRUE(Link.Process());

  const TTrafficListing* listed[] = {&snapshot.Ground[0], &snapshot.Ground[95], &snapshot.Airborne[3]};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(TTrafficEntryData::Decode(entries[i]), listed[i]->Entry) << i;
    EXPECT_EQ(TTrafficSupplementData::Decode(supplements[i]), listed[i]->Supplement) << i;
  }
  EXPECT_EQ(entries[3].Bytes, TrafficEntry{}.Bytes) << "an empty slot is zero bytes";
  EXPECT_EQ(supplements[3].Bytes, TrafficSupplement{}.Bytes);

  // Index low holds the unsigned low half and low + 1 the signed high half: split(0) is latitude,
  // split(2) longitude, split(4) altitude.
  const auto split = [&](int low) {
    return wire::TSplit64{wire::LoadU32(halves[low]), wire::LoadI32(halves[low + 1])};
  };
  EXPECT_NEAR(wire::DecodeLatitude(split(0)), -33.9461, 1e-7);
  EXPECT_NEAR(wire::DecodeLongitude(split(2)), 151.1772, 1e-7);
  // Worked example: -42 ft is -12.8016 m, and the high half keeps whole metres truncated toward
  // zero, giving -12.
  EXPECT_EQ(wire::DecodeAltitude(split(4)), -12.0) << "whole metres of -42 ft";
  // The GPS fields carry plain doubles, so degrees compare exactly; the GPS altitude is in metres
  // and becomes feet again through kFeetPerMetre.
  EXPECT_EQ(wire::LoadF64(gps[0]), -33.9461);
  EXPECT_EQ(wire::LoadF64(gps[1]), 151.1772);
  EXPECT_NEAR(wire::LoadF64(gps[2]) * wire::kFeetPerMetre, -42.0, 1e-9);
  EXPECT_EQ(wire::Text(airline, sizeof airline), "Corvandel Air Pacific L") << "23 characters and the zero";
  // The 13-character flight number comes back as 11 characters, because the field keeps room for
  // its terminating zero.
  EXPECT_EQ(wire::Text(flight, sizeof flight), "CVA101XXXXX");
  EXPECT_EQ(wire::LoadI16(onGround), 0);
  EXPECT_EQ(wire::LoadU16(com1), 0x2175);
  EXPECT_EQ(time, (wire::TTimeOfDay{23, 59, 58}));

  // Emptied slots read as empty again.
  snapshot.Ground[0] = {};
  // Republishing only the traffic tables must overwrite the earlier slot with zero bytes rather
  // than skip slots that are empty.
  Module.PublishTraffic(snapshot.Ground, snapshot.Airborne);
  TrafficEntry again;
  Link.Read(fsoffset::GroundTrafficEntry(0), TrafficEntry::kSize, again.Bytes.data());
  ASSERT_TRUE(Link.Process());
  EXPECT_EQ(again.Bytes, TrafficEntry{}.Bytes);
}

// Runs over ids of both signs, including both int32 limits.
class RemoveRequest : public SimulatorModuleTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(RemoveRequest, ReachesTheSourceWithItsId) {
  // The module carries out a remove only when it arrives as one batch; the helper queues it and a
  // single Process sends it.
  wire::QueueRemoveRequest(Link, GetParam());
  ASSERT_TRUE(Link.Process());
  EXPECT_THAT(Source.Removed, ElementsAre(GetParam()));
  EXPECT_TRUE(Events("remove-ignored").empty());
}

INSTANTIATE_TEST_SUITE_P(Ids, RemoveRequest,
                         ::testing::Values(-1, -5000, std::numeric_limits<std::int32_t>::min(), 1,
                                           std::numeric_limits<std::int32_t>::max()));

// Sends three batches: the id alone, then both parameters alone, then all three words with a wrong
// second parameter. None of them reaches the source. The second batch is still logged with id=-77,
// the value the first batch left at the id offset.
TEST_F(SimulatorModuleTest, IncompleteOrWrongRemoveRequestsAreLoggedNotCarriedOut) {
  const std::vector<std::uint8_t> id = Le32(static_cast<std::uint32_t>(-77));
  const std::vector<std::uint8_t> param = Le32(fsoffset::kRemoveAircraftParamValue);
  Link.Write(fsoffset::kRemoveAircraftId, 4, id.data());
  ASSERT_TRUE(Link.Process());
  Link.Write(fsoffset::kRemoveAircraftParam1, 4, param.data());
  Link.Write(fsoffset::kRemoveAircraftParam2, 4, param.data());
  ASSERT_TRUE(Link.Process());
  const std::vector<std::uint8_t> wrong = Le32(1);
  Link.Write(fsoffset::kRemoveAircraftId, 4, id.data());
  Link.Write(fsoffset::kRemoveAircraftParam1, 4, param.data());
  Link.Write(fsoffset::kRemoveAircraftParam2, 4, wrong.data());
  ASSERT_TRUE(Link.Process());
  EXPECT_TRUE(Source.Removed.empty());
  EXPECT_THAT(Events("remove-ignored"),
              ElementsAre("remove-ignored id=-77 reason=not-all-three-words-in-one-batch",
                          "remove-ignored id=-77 reason=not-all-three-words-in-one-batch",
                          "remove-ignored id=-77 param1=0x0000FFFF param2=0x00000001 reason=bad-parameters"));
}

TEST_F(SimulatorModuleTest, DisplayTextsReachTheSource) {
  const std::string longest(127, 'X');  // the console's message area holds 127 characters
  // The empty text and the 127-character text must pass through unchanged; each text goes in its
  // own batch.
  for (const std::string& text : {std::string("DLH4TK RWY 28 CLEARED TO LAND"), std::string(), longest}) {
    wire::QueueTextDisplay(Link, text);
    ASSERT_TRUE(Link.Process());
  }
  EXPECT_THAT(Source.Texts, ElementsAre("DLH4TK RWY 28 CLEARED TO LAND", "", longest));
  // Every display request reaches the source with control value 10.
  EXPECT_THAT(Source.Controls, ElementsAre(10, 10, 10));
  EXPECT_EQ(Events("message").front(), "message control=10 text=DLH4TK RWY 28 CLEARED TO LAND");
}

TEST_F(SimulatorModuleTest, WeatherIsAnsweredOrTheReplyNamesNoStation) {
  Source.Weather.PressureHpa = 1013.0;
  Source.Weather.VisibilitySm = 7.5;
  Source.Weather.TemperatureC = -12;
  Source.Weather.WindDirectionDeg = 90;
  Source.Weather.WindSpeedKt = 21;
  std::array<std::uint8_t, fsoffset::kWeatherSize> block{};
  const auto exchange = [&](const std::string& station) {
    // Filling the block with 0x5A before each request makes any byte the module leaves alone show
    // up as 0x5A in the reply.
    block.fill(0x5A);
    wire::EncodeWeatherRequest(block.data(), station);
    Link.Write(fsoffset::kWeather, fsoffset::kWeatherSize, block.data());
    // The request is written in one batch and the reply is read back in the next, so the module
    // answers between the two.
    ASSERT_TRUE(Link.Process());
    Link.Read(fsoffset::kWeather, fsoffset::kWeatherSize, block.data());
    ASSERT_TRUE(Link.Process());
  };

  exchange("EDDN");
  const wire::TWeatherReply reply = wire::TWeatherReply::Decode(block.data());
  EXPECT_EQ(reply, wire::TWeatherReply::FromWeather("EDDN", Source.Weather));
  EXPECT_EQ(wire::TWeatherReply::PressureValue(reply.Pressure), 1013);
  // 7.5 statute miles reads back as 7, since the decoded value keeps whole units only.
  EXPECT_EQ(wire::TWeatherReply::VisibilityValue(reply.Visibility), 7);
  EXPECT_EQ(wire::TWeatherReply::WindDirectionDeg(reply.WindDirection), 90);

  exchange("KXYZ");
  // For a station the source does not know, only the station field is cleared and every other byte
  // keeps the client's filler.
  EXPECT_EQ(wire::WeatherStation(block.data()), "") << "no station named: the console keeps its values";
  EXPECT_EQ(wire::LoadU16(block.data() + fsoffset::kWeatherPressure), 0x5A5A)
      << "the rest as the client wrote it";
  EXPECT_THAT(Source.Asked, ElementsAre("EDDN", "KXYZ"));
  EXPECT_THAT(Events("weather-request"),
              ElementsAre("weather-request station=EDDN reply=EDDN",
                          "weather-request station=KXYZ reply=none (unknown station)"));
}

TEST_F(SimulatorModuleTest, HotKeysAreSeenRegisteredPressedConsumedAndFreed) {
  // Before any registration a press is refused, and the refusal is logged.
  EXPECT_FALSE(Module.PressKey(57));
  EXPECT_THAT(Events("key-ignored"), ElementsAre("key-ignored key=9 code=57 reason=not-registered"));

  Link.RegisterHotKey(48);
  Link.RegisterHotKey(57);
  // Slots are handed out in registration order, starting at 0.
  EXPECT_THAT(Events("hotkey-registered"), ElementsAre("hotkey-registered slot=0 code=48 key=0",
                                                       "hotkey-registered slot=1 code=57 key=9"));
  EXPECT_TRUE(Module.PressKey(57));
  EXPECT_THAT(Events("key-pressed"), ElementsAre("key-pressed key=9 code=57 slot=1"));
  // The pending press on slot 1 is reported and consumed, and the consumption is logged.
  EXPECT_TRUE(Link.HotKeyPressed(57));
  EXPECT_THAT(Events("hotkey-consumed"), ElementsAre("hotkey-consumed slot=1 code=57 key=9"));
  // Closing the link frees every registered slot, and each one is logged in slot order.
  Link.Close();
  EXPECT_THAT(Events("hotkey-freed"),
              ElementsAre("hotkey-freed slot=0 code=48", "hotkey-freed slot=1 code=57"));
}

TEST_F(SimulatorModuleTest, VersionCheckIsLogged) {
  // Logged during the OpenLink call in SetUp; the test body sends no request of its own.
  EXPECT_THAT(Events("version-check"), ElementsAre("version-check client=1004 module=0x39990000 "
                                                   "simulator=0xFADE0007 window=UIPCMAIN"));
}

}  // namespace
}  // namespace corvandel
