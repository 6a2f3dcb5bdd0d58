// The simulator behind the module emulator, seen through the real client over the in-process
// transport: the traffic tables byte by byte, the own aircraft and the clock, weather requests,
// remove requests, hot keys, messages, the version check, ticks and pause, and operator commands.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "simlink/WireFormat.h"
#include "simlink/TrafficState.h"
#include "corvandel-sim/TSimulator.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"

namespace corvandel {
namespace {

using namespace fsoffset;

// memcpy reads a field at any byte offset without the alignment or aliasing trouble of casting the
// pointer.
template <typename T, std::size_t N>
T At(const std::array<std::uint8_t, N>& bytes, std::uint32_t field) {
  T value;
  std::memcpy(&value, bytes.data() + field, sizeof value);
  return value;
}

// strnlen stops at the first NUL or at size, so a field filled to the end without a terminator is
// still read safely.
std::string Text(const std::uint8_t* bytes, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, strnlen(text, size));
}

// 14 × 3600 + 5 × 60 + 30 is 14:05:30, the clock value the tick test expects first. The fixed seed
// makes the generated traffic the same on every run.
TSimSettings TestSettings() {
  TSimSettings settings;
  settings.Seed = 42;
  settings.AircraftCount = 150;
  settings.StartSecondsOfDay = 14 * 3600 + 5 * 60 + 30;
  settings.WarmUpSeconds = 900;
  return settings;
}

// The simulator under test and the real client share one emulator in the same process, so each
// request is answered inside Link.Process and no thread or socket is involved.
class SimulatorSession : public ::testing::Test {
 protected:
  // Start runs before the client opens, so the tables and the version data exist when Open checks
  // them.
  void SetUp() override {
    Simulator.Start();
    ASSERT_EQ(Link.Open(0), fsuipc::kCodeOk);
  }

  // The traffic controller's table batch: entry and supplement of every slot, ground table first.
  void ReadTables() {
    // Both arrays are reset to zeros before each read, so a slot the answer leaves out cannot keep
    // stale bytes.
    Entries.assign(200, {});
    Supplements.assign(200, {});
    for (int i = 0; i < kTrafficTableLength; ++i) {
      Link.Read(GroundTrafficEntry(i), kTrafficEntrySize, Entries[i].data());
      Link.Read(GroundTrafficSupplement(i), kTrafficSupplementSize, Supplements[i].data());
    }
    for (int i = 0; i < kTrafficTableLength; ++i) {
      Link.Read(AirborneTrafficEntry(i), kTrafficEntrySize, Entries[100 + i].data());
      Link.Read(AirborneTrafficSupplement(i), kTrafficSupplementSize, Supplements[100 + i].data());
    }
    // All 400 reads, 200 entries and 200 supplements, must be queued in one batch of this exact
    // size before it is sent, just like the console's batch.
    ASSERT_EQ(Link.QueuedBytes(), 17664u);
    ASSERT_TRUE(Link.Process());
  }

  // Lists only the non-zero ids of both tables, in slot order: ground slots first, then airborne.
  std::vector<std::int32_t> ListedIds() {
    ReadTables();
    std::vector<std::int32_t> ids;
    for (const auto& entry : Entries) {
      if (At<std::int32_t>(entry, kEntryId) != 0) ids.push_back(At<std::int32_t>(entry, kEntryId));
    }
    return ids;
  }

  // The request is written and processed, then the whole area is read back in a second batch, so
  // the answer is seen the way the console sees it.
  void WriteWeatherRequest(const char* station, std::size_t length) {
    std::array<std::uint8_t, kWeatherSize> request{};
    std::memcpy(request.data() + kWeatherStation, station, length);
    request[100] = 0xAB;  // a byte the module does not answer
    Link.Write(kWeather, kWeatherSize, request.data());
    ASSERT_TRUE(Link.Process());
    Link.Read(kWeather, kWeatherSize, Weather.data());
    ASSERT_TRUE(Link.Process());
  }

  // Both parameters default to the value the module accepts; passing another value lets a test
  // send a request that must be ignored.
  void RequestRemoval(std::int32_t id, std::uint32_t param1 = kRemoveAircraftParamValue,
                      std::uint32_t param2 = kRemoveAircraftParamValue) {
    Link.Write(kRemoveAircraftId, 4, &id);
    Link.Write(kRemoveAircraftParam1, 4, &param1);
    Link.Write(kRemoveAircraftParam2, 4, &param2);
    ASSERT_TRUE(Link.Process());
  }

  // Members are built in declaration order: World, Emulator and Capture must exist before
  // Simulator uses them, and Simulator is built before Transport and Link.
  TSimWorld World = SampleAirports();
  TModuleEmulator Emulator;
  TLogCapture Capture;
  // FindAirport must find EDDN in the sample data, since the result is dereferenced with no check.
  TSimulator Simulator{Emulator, World, *World.FindAirport("EDDN"), TestSettings(), Capture.Log};
  TLoopbackTransport Transport{Emulator};
  TFSUIPC Link{Transport};
  std::vector<std::array<std::uint8_t, 40>> Entries;
  std::vector<std::array<std::uint8_t, 20>> Supplements;
  std::array<std::uint8_t, kWeatherSize> Weather{};
};

// Checks every one of the 200 slots against the model, field by field, in the layout the console
// reads.
TEST_F(SimulatorSession, TrafficTablesHoldTheModelAsTheConsoleReadsThem) {
  ReadTables();
  std::set<std::int32_t> ids;
  for (int slot = 0; slot < 200; ++slot) {
    const auto& entry = Entries[slot];
    const auto& supplement = Supplements[slot];
    const std::int32_t id = At<std::int32_t>(entry, kEntryId);
    // An id of 0 marks a free slot, and a free slot must be all zeros in both its entry and its
    // supplement.
    if (id == 0) {
      EXPECT_EQ(entry, (std::array<std::uint8_t, 40>{})) << "empty slot " << slot;
      EXPECT_EQ(supplement, (std::array<std::uint8_t, 20>{})) << "empty slot " << slot;
      continue;
    }
    // The last four slots of each table are never used; ASSERT ends the test at the first one that
    // is.
    ASSERT_LT(slot % 100, 96) << "slots 96-99 and 196-199 stay empty";
    // Ids of generated traffic are always negative and each one is listed in one slot only.
    EXPECT_LT(id, 0);
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " listed twice";
    const TSimAircraft* aircraft = Simulator.Model().Find(id);
    ASSERT_NE(aircraft, nullptr);
    EXPECT_EQ(slot < 100, aircraft->InGroundTable);
    EXPECT_EQ(slot % 100, aircraft->Slot);
    EXPECT_EQ(trafficstate::IsGroundState(entry[kEntryState]), slot < 100);
    // Positions and altitude are stored as floats, so the model's doubles are compared after the
    // same narrowing.
    EXPECT_EQ(At<float>(entry, kEntryLatitude), static_cast<float>(aircraft->Position.LatitudeDeg));
    EXPECT_EQ(At<float>(entry, kEntryLongitude), static_cast<float>(aircraft->Position.LongitudeDeg));
    EXPECT_EQ(At<float>(entry, kEntryAltitude), static_cast<float>(aircraft->AltitudeFt));
    EXPECT_EQ(At<std::uint16_t>(entry, kEntryHeading), wire::EncodeHeading(aircraft->HeadingDeg));
    EXPECT_EQ(entry[kEntryAtcId + kEntryAtcIdSize - 1], 0) << "identification ends inside its field";
    EXPECT_EQ(Text(entry.data() + kEntryAtcId, kEntryAtcIdSize), aircraft->AtcId);
    EXPECT_EQ(entry[kEntryState], aircraft->State);
    EXPECT_EQ(At<std::uint16_t>(entry, kEntryCom1), aircraft->Com1);
    // Departure and destination fill exactly four bytes with no terminator, so only the first four
    // characters of the model's text are compared.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(supplement.data() + kSupplementDeparture), 4),
              aircraft->Departure.substr(0, 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(supplement.data() + kSupplementDestination), 4),
              aircraft->Destination.substr(0, 4));
    EXPECT_EQ(supplement[kSupplementRunwayNumber], aircraft->RunwayNumber);
    EXPECT_EQ(supplement[kSupplementRunwayDesignator], aircraft->RunwayDesignator);
  }
  // The number of listed ids equals the number of aircraft in the model, so no aircraft is left
  // out of the tables.
  EXPECT_EQ(ids.size(), Simulator.Model().Aircraft().size());
  EXPECT_GE(ids.size(), 100u);
  EXPECT_LE(ids.size(), 190u);
}

TEST_F(SimulatorSession, TicksMoveTrafficAndClockUnlessPaused) {
  // Reads hour, minute and second as three one-byte reads in one batch.
  const auto hour = [&] {
    std::array<std::uint8_t, 3> time{};
    Link.Read(kLocalHour, 1, &time[0]);
    Link.Read(kLocalMinute, 1, &time[1]);
    Link.Read(kLocalSecond, 1, &time[2]);
    EXPECT_TRUE(Link.Process());
    return time;
  };
  EXPECT_EQ(hour(), (std::array<std::uint8_t, 3>{14, 5, 30}));
  ReadTables();
  const auto before = Entries;
  // One Tick advances the clock by one second: 14:05:30 becomes 14:05:31.
  Simulator.Tick();
  EXPECT_EQ(hour(), (std::array<std::uint8_t, 3>{14, 5, 31}));
  ReadTables();
  int moved = 0;
  // Only airborne slots are counted, and only where the same id sits in the slot before and after
  // and the latitude has changed.
  for (int slot = 100; slot < 200; ++slot) {
    moved += At<std::int32_t>(Entries[slot], kEntryId) != 0 &&
             At<std::int32_t>(Entries[slot], kEntryId) == At<std::int32_t>(before[slot], kEntryId) &&
             At<float>(Entries[slot], kEntryLatitude) != At<float>(before[slot], kEntryLatitude);
  }
  EXPECT_GE(moved, 40) << "airborne traffic moves every second";

  // "pause" stops both the clock and the traffic: the next Tick changes neither the time nor any
  // table byte.
  EXPECT_TRUE(Simulator.HandleInputLine("pause"));
  const auto paused = Entries;
  Simulator.Tick();
  EXPECT_EQ(hour(), (std::array<std::uint8_t, 3>{14, 5, 31}));
  ReadTables();
  EXPECT_EQ(Entries, paused);
  // After "resume" the clock goes on from 14:05:31, so no time was counted while paused.
  EXPECT_TRUE(Simulator.HandleInputLine("resume"));
  Simulator.Tick();
  EXPECT_EQ(hour(), (std::array<std::uint8_t, 3>{14, 5, 32}));
}

TEST_F(SimulatorSession, OwnAircraftReadsBackThroughBothEncodings) {
  struct Reading {
    std::uint32_t LatLow = 0, LonLow = 0, AltLow = 0;
    std::int32_t LatHigh = 0, LonHigh = 0, AltHigh = 0;
    double GpsLat = 0, GpsLon = 0, GpsAlt = 0;
    std::uint16_t OnGround = 0, Com1 = 0;
    std::array<std::uint8_t, kAirlineSize> Airline{};
    std::array<std::uint8_t, kFlightNumberSize> Flight{};
  };
  // All thirteen reads go in one batch, so each field comes from the same moment.
  const auto read = [&] {
    Reading r;
    Link.Read(kLatitude, 4, &r.LatLow);
    Link.Read(kLatitudeHigh, 4, &r.LatHigh);
    Link.Read(kLongitude, 4, &r.LonLow);
    Link.Read(kLongitudeHigh, 4, &r.LonHigh);
    Link.Read(kAltitude, 4, &r.AltLow);
    Link.Read(kAltitudeHigh, 4, &r.AltHigh);
    Link.Read(kGpsLatitude, 8, &r.GpsLat);
    Link.Read(kGpsLongitude, 8, &r.GpsLon);
    Link.Read(kGpsAltitude, 8, &r.GpsAlt);
    Link.Read(kOnGround, 2, &r.OnGround);
    Link.Read(kCom1, 2, &r.Com1);
    Link.Read(kAirline, kAirlineSize, r.Airline.data());
    Link.Read(kFlightNumber, kFlightNumberSize, r.Flight.data());
    EXPECT_TRUE(Link.Process());
    return r;
  };
  // The console's conversions of the 64-bit halves.
  const auto latitude = [](const Reading& r) {
    // The latitude halves scale 10001750 units to 90 degrees and the longitude halves 2^32 units
    // to 360 degrees.
    return wire::DecodeFixedPoint({r.LatLow, r.LatHigh}) * 90.0 / 10001750.0;
  };
  const auto longitude = [](const Reading& r) {
    return wire::DecodeFixedPoint({r.LonLow, r.LonHigh}) * 360.0 / 4294967296.0;
  };

  Reading r = read();
  const TSimAirport& eddn = *World.FindAirport("EDDN");
  // The GPS double is compared exactly: the own aircraft starts at EDDN's position with no
  // rounding.
  EXPECT_EQ(r.GpsLat, eddn.Position.LatitudeDeg);
  EXPECT_NEAR(latitude(r), eddn.Position.LatitudeDeg, 1e-6);
  EXPECT_NEAR(longitude(r), eddn.Position.LongitudeDeg, 1e-6);
  EXPECT_EQ(r.OnGround, 1);
  // 0x1825 is the BCD form of 118.25, the starting COM1 frequency.
  EXPECT_EQ(r.Com1, 0x1825);
  EXPECT_EQ(Text(r.Airline.data(), kAirlineSize) + " " + Text(r.Flight.data(), kFlightNumberSize),
            "Corvandel Air CVA101");

  // The arguments are latitude, longitude, altitude in feet and "air", which puts the aircraft in
  // flight.
  ASSERT_TRUE(Simulator.HandleInputLine("own -33.95 -70.8125 4500 air"));
  ASSERT_TRUE(Simulator.HandleInputLine("com1 121.75"));
  r = read();
  EXPECT_NEAR(latitude(r), -33.95, 1e-6);
  EXPECT_NEAR(longitude(r), -70.8125, 1e-6);
  EXPECT_EQ(r.GpsLon, -70.8125);
  // The GPS altitude is in metres: multiplied by 3.2808399 it gives back the 4500 ft typed.
  EXPECT_NEAR(r.GpsAlt * 3.2808399, 4500.0, 1e-6);
  // 4500 ft is about 1371.6 m, and the high half keeps only the whole metres, 1371.
  EXPECT_EQ(r.AltHigh, 1371) << "whole metres";
  EXPECT_EQ(r.OnGround, 0);
  EXPECT_EQ(r.Com1, 0x2175);
  // The last "com1" line is the one for 121.75; the first nine characters of each logged line hold
  // the time prefix and its space.
  EXPECT_EQ(Capture.Find("com1").back().substr(9), "com1 freq=121.75");
}

TEST_F(SimulatorSession, WeatherRequestsAreAnsweredForTheStationOrAnother) {
  // The command sets EDDN's weather, and the answer below must show each value in the module's
  // units.
  ASSERT_TRUE(Simulator.HandleInputLine("weather EDDN qnh 1013 vis 10 temp -5 wind 180/12"));
  WriteWeatherRequest("EDDN", 4);
  EXPECT_EQ(Text(Weather.data() + kWeatherStation, 4), "EDDN");
  // 16208 is the QNH of 1013 multiplied by 16.
  EXPECT_EQ(At<std::uint16_t>(Weather, kWeatherPressure), 16208);
  // A visibility of 10 is answered as 1000, a factor of 100.
  EXPECT_EQ(At<std::uint16_t>(Weather, kWeatherVisibility), 1000);
  EXPECT_EQ(At<std::int16_t>(Weather, kWeatherTemperature), -5);
  EXPECT_EQ(At<std::uint16_t>(Weather, kWeatherWindSpeed), 12);
  // A direction of 180 degrees is answered as 32768, that is 180 / 360 of 65536.
  EXPECT_EQ(At<std::uint16_t>(Weather, kWeatherWindDirection), 32768);
  EXPECT_EQ(Weather[100], 0xAB) << "bytes the module does not answer pass through";

  // Another airport of the file has weather of its own.
  WriteWeatherRequest("EDDM", 4);
  EXPECT_EQ(Text(Weather.data() + kWeatherStation, 4), "EDDM");
  EXPECT_NE(At<std::uint16_t>(Weather, kWeatherPressure), 0);

  // A four-letter station not in the file, a three-letter text and an empty one are each answered
  // with EDDN's weather.
  for (const auto& unknown : {std::string("ZZZZ"), std::string("EDD"), std::string()}) {
    WriteWeatherRequest(unknown.c_str(), unknown.size());
    EXPECT_EQ(Text(Weather.data() + kWeatherStation, 4), "EDDN") << "asked for \"" << unknown << "\"";
    EXPECT_EQ(At<std::uint16_t>(Weather, kWeatherPressure), 16208);
  }
  // Only ZZZZ is matched here, so the count shows that the request was logged with the reason for
  // the reply.
  EXPECT_EQ(Capture.Find("weather-request", "station=ZZZZ reply=EDDN (unknown station)").size(), 1u);
  // Repeating a request is not news.
  WriteWeatherRequest("EDDN", 4);
  WriteWeatherRequest("EDDN", 4);
  // EDDN is asked for three times, but the last request repeats the one just before it unchanged
  // and is not logged, so only two lines match.
  EXPECT_EQ(Capture.Find("weather-request", "station=EDDN reply=EDDN").size(), 2u);
}

TEST_F(SimulatorSession, RemoveRequestInOneBatchTakesTheAircraftOut) {
  const std::vector<std::int32_t> ids = ListedIds();
  ASSERT_GE(ids.size(), 3u);
  const std::int32_t id = ids[1];
  const std::string callsign = Simulator.Model().Find(id)->AtcId;

  RequestRemoval(id);
  ASSERT_EQ(Capture.Find("removed").size(), 1u);
  const std::string line = Capture.Find("removed").front().substr(9);
  // rfind from position 0 checks that the line starts with the id and the callsign, which were
  // read before the removal.
  EXPECT_EQ(line.rfind("removed id=" + std::to_string(id) + " callsign=" + callsign + " state=", 0), 0u)
      << line;
  // The last ten characters, " by=client", say which side asked for the removal.
  EXPECT_EQ(line.substr(line.size() - 10), " by=client") << line;
  const std::vector<std::int32_t> after = ListedIds();
  EXPECT_EQ(std::count(after.begin(), after.end(), id), 0);
  // Only the one aircraft is gone; every other id is still listed.
  EXPECT_EQ(after.size(), ids.size() - 1);

  // The console repeats requests for aircraft at a closed runway: said once only.
  RequestRemoval(id);
  // An unknown id is reported once; its repeat logs nothing new.
  RequestRemoval(-999999);
  RequestRemoval(-999999);
  // Repeating the request for the aircraft that is already gone adds no second "removed" line.
  EXPECT_EQ(Capture.Find("removed").size(), 1u);
  EXPECT_EQ(Capture.Find("remove-unknown", "id=-999999 by=client").size(), 1u);

  // Not all three words in one batch, or other parameters: nothing happens.
  const std::int32_t other = ids[2];
  // The id alone goes out in one batch and both parameters in the next, so neither batch holds all
  // three words and each is ignored.
  Link.Write(kRemoveAircraftId, 4, &other);
  ASSERT_TRUE(Link.Process());
  const std::uint32_t param = kRemoveAircraftParamValue;
  Link.Write(kRemoveAircraftParam1, 4, &param);
  Link.Write(kRemoveAircraftParam2, 4, &param);
  ASSERT_TRUE(Link.Process());
  // All three words arrive in one batch this time, but param1 is 1 instead of the value the module
  // accepts.
  RequestRemoval(other, 1, kRemoveAircraftParamValue);
  // Two ignored batches from the split request, each logged with the same reason.
  EXPECT_EQ(Capture.Find("remove-ignored", "reason=not-all-three-words-in-one-batch").size(), 2u);
  // The log shows the bad parameter as eight hex digits.
  EXPECT_EQ(Capture.Find("remove-ignored", "param1=0x00000001").size(), 1u);
  // None of the ignored requests removed the aircraft.
  EXPECT_NE(Simulator.Model().Find(other), nullptr);
}

TEST_F(SimulatorSession, HotKeyPressIsReportedOnceAndClearedByTheClient) {
  // Before any client registers a key, "key 9" is logged as ignored and changes nothing.
  ASSERT_TRUE(Simulator.HandleInputLine("key 9"));
  EXPECT_EQ(Capture.Find("key-ignored", "key=9 code=57 reason=not-registered").size(), 1u);

  Link.RegisterHotKey(48);
  Link.RegisterHotKey(57);
  // The log pairs code 48 with key 0 and code 57 with key 9, in slots 0 and 1.
  EXPECT_EQ(Capture.Find("hotkey-registered", "slot=0 code=48 key=0").size(), 1u);
  EXPECT_EQ(Capture.Find("hotkey-registered", "slot=1 code=57 key=9").size(), 1u);
  EXPECT_FALSE(Link.HotKeyPressed(57));

  ASSERT_TRUE(Simulator.HandleInputLine("key 9"));
  EXPECT_EQ(Capture.Find("key-pressed", "key=9 code=57 slot=1").size(), 1u);
  // The any-key byte is non-zero while a registered key is pressed and back to zero once the
  // client has asked about it.
  std::uint8_t any = 0;
  Link.Read(kHotKeyPressedAny, 1, &any);
  ASSERT_TRUE(Link.Process());
  EXPECT_NE(any, 0);
  // Asking about a key that was not pressed leaves the pending press of code 57 alone.
  EXPECT_FALSE(Link.HotKeyPressed(48));
  EXPECT_TRUE(Link.HotKeyPressed(57));
  // Asking about a pressed key consumes the press and logs that, so the same question then answers
  // false.
  EXPECT_EQ(Capture.Find("hotkey-consumed", "slot=1 code=57").size(), 1u);
  EXPECT_FALSE(Link.HotKeyPressed(57));
  Link.Read(kHotKeyPressedAny, 1, &any);
  ASSERT_TRUE(Link.Process());
  EXPECT_EQ(any, 0) << "no key pressed any more";

  Link.Close();
  // Closing the link frees each of the client's two hot keys with its own log line.
  EXPECT_EQ(Capture.Find("hotkey-freed").size(), 2u);
}

TEST_F(SimulatorSession, MessagesAndTheVersionCheckAreLogged) {
  // The version check took place during Open in SetUp, so its line is already there before the
  // test body runs.
  EXPECT_EQ(
      Capture.Find("version-check", "client=1004 module=0x39990000 simulator=0xFADE0007 window=UIPCMAIN")
          .size(),
      1u);
  // The text is written with its terminating NUL, then the control word that shows it, both in one
  // batch.
  const auto send = [&](const std::string& text) {
    Link.Write(kMessageText, static_cast<std::uint32_t>(text.size() + 1), text.c_str());
    Link.Write(kMessageControl, kMessageControlSize, &kMessageControlShow);
    ASSERT_TRUE(Link.Process());
  };
  send("DLH4TK RWY 28 CLEARED TO LAND");
  send("two\nlines \\ \x01");
  send("");
  const auto messages = Capture.Find("message");
  ASSERT_EQ(messages.size(), 3u);
  // The log drops the time prefix and shows the control value and the text as sent.
  EXPECT_EQ(messages[0].substr(9), "message control=10 text=DLH4TK RWY 28 CLEARED TO LAND");
  // In the log a newline shows as \x0A, a backslash is doubled and other control characters show
  // as \x followed by two hex digits, so every message stays on one line.
  EXPECT_EQ(messages[1].substr(9), "message control=10 text=two\\x0Alines \\\\ \\x01");
  // An empty message is still logged, with nothing after "text=".
  EXPECT_EQ(messages[2].substr(9), "message control=10 text=");
}

// --- Operator commands ------------------------------------------------------------------------

struct CommandCase {
  const char* Name;
  const char* Line;
  // Only the first line a command logs is checked, and an empty Event means the command must log
  // nothing.
  const char* Event;  // the event of the first line logged; "" when nothing is logged
  const char* Part;   // a part of that line
  // The value HandleInputLine must return; only quit gives false.
  bool KeepsRunning;
};

// Makes gtest show the command line itself in failure messages instead of the struct's bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << '"' << c.Line << '"';
}

// Each parameter runs on a fresh session from SimulatorSession, so commands cannot affect one
// another.
class SimulatorCommand : public SimulatorSession, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SimulatorCommand, IsCarriedOutOrRefusedWithAMessage) {
  const CommandCase& c = GetParam();
  // Only the lines logged by this one command are compared, not those from SetUp.
  const std::size_t before = Capture.Lines.size();
  EXPECT_EQ(Simulator.HandleInputLine(c.Line), c.KeepsRunning);
  const std::vector<std::string> added(Capture.Lines.begin() + static_cast<std::ptrdiff_t>(before),
                                       Capture.Lines.end());
  if (std::string(c.Event).empty()) {
    EXPECT_TRUE(added.empty()) << added.front();
    return;
  }
  ASSERT_FALSE(added.empty());
  const std::string& first = added.front();
  // The event is the word that starts at position 9, after the time prefix and its space.
  EXPECT_EQ(first.substr(9, first.find(' ', 9) - 9), c.Event) << first;
  EXPECT_NE(first.find(c.Part), std::string::npos) << first;
}

// Command names are matched regardless of case ("COM1"). A positive number given to remove is
// looked up as the negative id ("remove 12345678" logs id=-12345678). A new station name is stored
// in upper case. "key code 57" is reported as key 9. Unreadable bytes come back escaped. Each test
// is named after its Name field.
INSTANTIATE_TEST_SUITE_P(
    Lines, SimulatorCommand,
    ::testing::Values(
        CommandCase{"Com1", "com1 118.25", "com1", "freq=118.25", true},
        CommandCase{"Com1ThirdDecimalDropped", "COM1 121.755", "com1", "freq=121.75", true},
        CommandCase{"Com1OutOfBand", "com1 140.00", "error", "usage: com1", true},
        CommandCase{"Com1Missing", "com1", "error", "usage: com1", true},
        CommandCase{"KeyMissing", "key", "error", "usage: key", true},
        CommandCase{"KeyTwoDigits", "key 99", "error", "usage: key", true},
        CommandCase{"KeyCodeTooLarge", "key code 300", "error", "usage: key", true},
        CommandCase{"KeyCode", "key code 57", "key-ignored", "key=9 code=57", true},
        CommandCase{"WeatherSet", "weather EDDN qnh 1009.5 wind 270/25", "weather-set", "qnh=1009.5", true},
        CommandCase{"WeatherShow", "weather EDDN", "weather", "station=EDDN qnh=", true},
        CommandCase{"WeatherUnknown", "weather QQQQ", "weather-unknown", "station=QQQQ", true},
        CommandCase{"WeatherNewStation", "weather qqqq temp 3", "weather-set", "station=QQQQ", true},
        CommandCase{"WeatherBadWind", "weather EDDN wind 400/10", "error", "wind must read", true},
        CommandCase{"WeatherBadName", "weather EDDN foo 1", "error", "usage: weather", true},
        CommandCase{"WeatherLongStation", "weather TOOLONG qnh 1000", "error", "usage: weather", true},
        CommandCase{"AddTwo", "add arrival 2", "added", "kind=arrival", true},
        CommandCase{"AddUnknownKind", "add glider", "error", "usage: add", true},
        CommandCase{"AddTooMany", "add departure 51", "error", "usage: add", true},
        CommandCase{"RemoveZero", "remove 0", "error", "usage: remove", true},
        CommandCase{"RemoveUnknownNumber", "remove 12345678", "remove-unknown", "id=-12345678 by=operator",
                    true},
        CommandCase{"RemoveUnknownCallsign", "remove XYZ999", "remove-unknown", "callsign=XYZ999", true},
        CommandCase{"RemoveBadName", "remove DLH!", "error", "usage: remove", true},
        CommandCase{"TimeSet", "time 23:59:59", "time", "set=23:59:59", true},
        CommandCase{"TimeBad", "time 25:00", "error", "usage: time", true},
        CommandCase{"OwnOffTheEarth", "own 91 0 0", "error", "usage: own", true},
        CommandCase{"List", "list", "aircraft", "state=", true},
        CommandCase{"Status", "status", "status", "clients=0 paused=no", true},
        CommandCase{"Help", "help", "help", "key", true}, CommandCase{"Blank", "   ", "", "", true},
        CommandCase{"Comment", "  # note", "", "", true},
        CommandCase{"Unknown", "frobnicate now", "error", "unknown command \"frobnicate\"", true},
        CommandCase{"Binary", "\x01\xff\x7f", "error", "\\x01\\xFF\\x7F", true},
        CommandCase{"ExtraWords", "pause now", "error", "takes no arguments", true},
        CommandCase{"Quit", "quit", "quit", "", false}),
    [](const auto& p) { return std::string(p.param.Name); });

// The model's first aircraft is read before anything changes, so its id and callsign are known for
// the removal.
TEST_F(SimulatorSession, ListEndsWithTheCountAndRemoveByCallsignWorks) {
  const TSimAircraft& first = Simulator.Model().Aircraft().front();
  const std::int32_t id = first.Id;
  const std::string callsign = first.AtcId;
  Simulator.HandleInputLine("list");
  // "list" logs exactly one "aircraft" line per aircraft, then one "list-end" line with the count.
  EXPECT_EQ(Capture.Find("aircraft").size(), Simulator.Model().Aircraft().size());
  EXPECT_EQ(Capture.Find("list-end", "count=" + std::to_string(Simulator.Model().Aircraft().size())).size(),
            1u);
  // remove also takes a callsign; the logged line pairs it with the id that was read, and the
  // model no longer finds that id.
  Simulator.HandleInputLine("remove " + callsign);
  EXPECT_EQ(Capture.Find("removed", "id=" + std::to_string(id) + " callsign=" + callsign).size(), 1u);
  EXPECT_EQ(Simulator.Model().Find(id), nullptr);
}

}  // namespace
}  // namespace corvandel
