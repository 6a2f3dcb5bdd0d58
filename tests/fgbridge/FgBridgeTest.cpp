// The bridge as the console meets it: the real reader against the recorded FlightGear on a local HTTP
// server, the bridge publishing through the module side, and the console's link over the in-process
// transport on the test's thread (the bridge's serving thread). Waits are bounded generously; no
// test asserts a speed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "FgTestSupport.h"
#include "corvandel-fgbridge/FgWeather.h"
#include "corvandel-fgbridge/TFgBridge.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TrafficEntry.h"
#include "simlink/TrafficState.h"
#include "simlink/TrafficSupplement.h"
#include "simlink/WireBytes.h"
#include "simlink/WireFormat.h"

namespace corvandel {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::SizeIs;

using TListing = std::pair<TTrafficEntryData, TTrafficSupplementData>;

// Fixture that stands up the whole chain on the test's thread. Members are built in declaration
// order, so each can take the ones above it. Emulator is the module side, Transport and Link are
// the console's side of it, Reader fills Inbox from the recorded FlightGear, and Bridge publishes
// into Emulator and logs into Lines. They are destroyed in reverse, so Bridge goes before Reader
// and Log.
class BridgeTest : public ::testing::Test {
 protected:
  // A failed ASSERT here returns from SetUp, and gtest then skips the test body. The wait pumps
  // the bridge, because "flightgear-up" is only logged once a first read has reached it through
  // Pump.
  void SetUp() override {
    std::uint32_t code = 0;
    ASSERT_TRUE(Link.Open(0, code)) << fsuipc::CodeName(code);
    Reader.Start();
    ASSERT_TRUE(WaitForEvent("flightgear-up")) << Dump();
  }
  // Stops the reader's thread before the members it writes into are destroyed.
  void TearDown() override { Reader.Stop(); }

  // What the reader delivered goes to the bridge, as the program's loop does it.
  void Pump() {
    // Hands over whatever the reader has queued since the last call. The sleep keeps every wait
    // loop at about one hundred rounds a second rather than spinning.
    Bridge.Take(Inbox.Take(), TFgBridge::TClock::now());
    std::this_thread::sleep_for(10ms);
  }

  // Pumps before each check, so the condition always sees the bridge's newest state. Gives false
  // at the deadline. With a condition that is never true, it serves as a pause during which the
  // bridge keeps running.
  template <typename TCondition>
  bool WaitUntil(TCondition condition, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      Pump();
      if (condition()) return true;
    }
    return false;
  }

  // Every log line carries a nine-character prefix ahead of the event name, and the result drops
  // it. A line shorter than nine characters would make compare throw std::out_of_range.
  std::vector<std::string> Events(const std::string& event) const {
    std::vector<std::string> found;
    for (const std::string& line : Lines) {
      // Matching the name plus a space keeps "remove" from matching "removed" or "remove-failed".
      if (line.compare(9, event.size() + 1, event + " ") == 0) found.push_back(line.substr(9));
    }
    return found;
  }
  // Events accumulate over the whole test, so a count of 2 waits for a second occurrence of an
  // event already seen once.
  bool WaitForEvent(const std::string& event, std::size_t count = 1, std::chrono::milliseconds timeout = 10s) {
    return WaitUntil([&] { return Events(event).size() >= count; }, timeout);
  }
  // All logged lines, one per line, attached to failed assertions.
  std::string Dump() const {
    std::string all;
    for (const std::string& line : Lines)
      all += line + "\n";
    return all;
  }

  // Both tables, as the console's poll reads them in one batch, by callsign.
  std::map<std::string, TListing> ReadTables() {
    // One slot per table row: ground rows at indices 0..L-1 and airborne rows at L..2L-1, where L
    // is kTrafficTableLength. For example, row 3 of the airborne table lands at index L+3.
    std::vector<TrafficEntry> entries(2 * fsoffset::kTrafficTableLength);
    std::vector<TrafficSupplement> supplements(entries.size());
    for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
      const auto ground = static_cast<std::size_t>(i);
      const auto airborne = ground + fsoffset::kTrafficTableLength;
      // Read only queues the request. The buffers are filled by the single Process call below, so
      // both tables come from one exchange, as the console sees them.
      Link.Read(fsoffset::GroundTrafficEntry(i), TrafficEntry::kSize, entries[ground].Bytes.data());
      Link.Read(fsoffset::GroundTrafficSupplement(i), TrafficSupplement::kSize, supplements[ground].Bytes.data());
      Link.Read(fsoffset::AirborneTrafficEntry(i), TrafficEntry::kSize, entries[airborne].Bytes.data());
      Link.Read(fsoffset::AirborneTrafficSupplement(i), TrafficSupplement::kSize,
                supplements[airborne].Bytes.data());
    }
    std::uint32_t code = 0;
    EXPECT_TRUE(Link.Process(code)) << fsuipc::CodeName(code);
    std::map<std::string, TListing> listed;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const TTrafficEntryData entry = TTrafficEntryData::Decode(entries[i]);
      // Id 0 marks an empty row. Rows with the same callsign overwrite one another, so the later
      // row wins.
      if (entry.Id != 0) listed[entry.ATCId] = {entry, TTrafficSupplementData::Decode(supplements[i])};
    }
    return listed;
  }

  // The console's weather request for a station, answered in the same exchange.
  wire::TWeatherReply AskWeather(const std::string& station) {
    // The block starts zeroed, so the request carries nothing but the encoded station.
    std::uint8_t block[fsoffset::kWeatherSize] = {};
    wire::EncodeWeatherRequest(block, station);
    // The write is queued before the read, so within the one Process call the module answers the
    // request first. The read then brings back the reply in the same block.
    Link.Write(fsoffset::kWeather, fsoffset::kWeatherSize, block);
    Link.Read(fsoffset::kWeather, fsoffset::kWeatherSize, block);
    EXPECT_TRUE(Link.Process());
    return wire::TWeatherReply::Decode(block);
  }

  TModuleEmulator Emulator;
  TLoopbackTransport Transport{Emulator};
  TFSUIPC Link{Transport};
  TRecordedFlightGear FlightGear;
  TFgInbox Inbox;
  TFgReader Reader{FlightGear.ReaderSettings(), Inbox};
  std::vector<std::string> Lines;
  TSimEventLog Log{[this](const std::string& line) { Lines.push_back(line); }};
  TFgBridge Bridge{Emulator, Log, Reader};
};

// The recording holds 43 aircraft, and both tables together list each of them once.
TEST_F(BridgeTest, TrafficOwnAircraftTimeAndWeatherAsTheConsoleReadsThem) {
  const std::map<std::string, TListing> listed = ReadTables();
  EXPECT_THAT(listed, SizeIs(43));
  const TListing& parked = listed.at("HA451");
  EXPECT_LT(parked.first.Id, 0);
  EXPECT_FLOAT_EQ(parked.first.LatitudeDeg, 21.330641f);
  EXPECT_EQ(parked.first.State, trafficstate::kParked);
  EXPECT_EQ(parked.second.Departure, "PHNL");
  EXPECT_EQ(parked.second.Destination, "YSSY");
  EXPECT_EQ(listed.at("HA166").first.State, trafficstate::kClimb);

  double latitude = 0.0;
  std::uint16_t onGround = 0;
  std::uint16_t com1 = 0;
  char airline[fsoffset::kAirlineSize] = {};
  std::uint8_t clock[3] = {};
  Link.Read(fsoffset::kGpsLatitude, fsoffset::kGpsValueSize, &latitude);
  Link.Read(fsoffset::kOnGround, fsoffset::kOnGroundSize, &onGround);
  Link.Read(fsoffset::kCom1, fsoffset::kCom1Size, &com1);
  Link.Read(fsoffset::kAirline, fsoffset::kAirlineSize, airline);
  // Three bytes from kLocalHour give hour, minute and second, compared with the recording's local
  // time 14:14:48.
  Link.Read(fsoffset::kLocalHour, 3, clock);
  ASSERT_TRUE(Link.Process());
  EXPECT_DOUBLE_EQ(latitude, 21.325247);
  EXPECT_EQ(onGround, 1);
  EXPECT_EQ(wire::Com1Digits(com1), "12390");  // 123.9, as the message window compares it
  EXPECT_STREQ(airline, "FG-7960");
  EXPECT_EQ(clock[0], 14);
  EXPECT_EQ(clock[1], 14);
  EXPECT_EQ(clock[2], 48);

  // PHNL is FlightGear's METAR station: its METAR answers.
  const wire::TWeatherReply honolulu = AskWeather("PHNL");
  EXPECT_EQ(honolulu.Station, "PHNL");
  EXPECT_EQ(wire::TWeatherReply::PressureValue(honolulu.Pressure), 1015);
  EXPECT_EQ(wire::TWeatherReply::VisibilityValue(honolulu.Visibility), 12);
  EXPECT_EQ(honolulu.Temperature, 20);
  EXPECT_EQ(honolulu.WindSpeed, 3);
  EXPECT_EQ(wire::TWeatherReply::WindDirectionDeg(honolulu.WindDirection), 150);
  // A client writes back the block it read: a request naming no station repeats the last one.
  EXPECT_EQ(AskWeather("").Station, "PHNL");
  // PHOG is 85 NM away and not the METAR's station: the reply names no station.
  EXPECT_EQ(AskWeather("PHOG").Station, "");
  // A far-away station also gets a reply that names no station.
  EXPECT_EQ(AskWeather("EDDN").Station, "");
  EXPECT_THAT(Events("weather-request"), Contains("weather-request station=PHNL reply=PHNL"));

  // A station near the own aircraft without its METAR gets the weather at the own aircraft.
  TFgWorldState state = *Bridge.LatestState();
  state.Environment.MetarStation = "PHJR";
  std::string source;
  const std::optional<wire::TWeatherReply> near = FgWeatherReply("PHNL", state, &source);
  ASSERT_TRUE(near);
  EXPECT_EQ(source, "own-aircraft");
  EXPECT_EQ(wire::TWeatherReply::PressureValue(near->Pressure), 1015);    // 29.9727 inHg
  EXPECT_EQ(near->Temperature, 20);                                       // 19.98 degC
  EXPECT_EQ(wire::TWeatherReply::VisibilityValue(near->Visibility), 12);  // 19,310 m
}

TEST_F(BridgeTest, RemovalLeavesTheTablesAtOnceAndFlightGearConfirmsItByValid) {
  // The console's id is a negative slot id, which is not FlightGear's id. The handler below
  // answers in FlightGear's ids.
  const std::int32_t id = ReadTables().at("HA451").first.Id;
  // HA451 is aircraft[0], id 4. FlightGear needs a frame or two before the node turns invalid.
  int confirmations = 0;
  // ++confirmations < 3 makes the first two checks of aircraft[0] answer valid with id 4. The
  // third and every later check answers invalid with id -1, so the removal is confirmed on the
  // third poll.
  FlightGear.Server.SetHandler([&confirmations](const TFgTestServer::TRequest& request)
                                   -> std::optional<TFgTestServer::TReply> {
    if (request.Path == "/json/ai/models/aircraft%5B0%5D?d=1") {
      const bool valid = ++confirmations < 3;
      return TFgTestServer::TReply{200, std::string(R"({"path":"/ai/models/aircraft","name":"aircraft","index":0,)") +
                                            R"("children":[{"name":"id","value":)" + (valid ? "4" : "-1") +
                                            R"(,"index":0},{"name":"valid","value":)" + (valid ? "true" : "false") +
                                            R"(,"index":0}]})"};
    }
    // Replies with 501 to the command, so the bridge has to rely on the valid flag for
    // confirmation rather than on the command's status.
    if (request.Path.rfind("/run.cgi", 0) == 0) return TFgTestServer::TReply{501, "{}"};  // as FlightGear does
    if (request.Path.rfind("/navdb", 0) == 0) return TFgTestServer::TReply{200, FgTestFile("navdb-unknown.json")};
    // Any other request is left unanswered by this handler.
    return std::nullopt;
  });

  // QueueRemoveRequest only queues the request on the link. Process sends it.
  wire::QueueRemoveRequest(Link, id);
  ASSERT_TRUE(Link.Process());
  // The row leaves the tables as soon as the request is processed, before FlightGear has confirmed
  // anything.
  EXPECT_EQ(ReadTables().count("HA451"), 0u) << "still listed right after the request";
  ASSERT_TRUE(WaitForEvent("removed")) << Dump();
  EXPECT_THAT(Events("removed").front(),
              HasSubstr("id=" + std::to_string(id) + " callsign=HA451 state=129 by=client fg-id=4 text=valid false"));
  // Exactly one remove command reaches FlightGear, even though the aircraft is polled several
  // times.
  std::vector<TFgTestServer::TRequest> commands;
  for (const TFgTestServer::TRequest& request : FlightGear.Server.Requests()) {
    if (request.Method == "POST" && request.Path == "/run.cgi?value=remove-aiobject") commands.push_back(request);
  }
  ASSERT_THAT(commands, SizeIs(1));
  const QJsonObject command = QJsonDocument::fromJson(QByteArray::fromStdString(commands[0].Body)).object();
  // The command's first child names FlightGear's id 4, not the console's slot id.
  EXPECT_EQ(command.value("children").toArray().at(0).toObject().value("name").toString(), "id");
  EXPECT_EQ(command.value("children").toArray().at(0).toObject().value("value").toInt(), 4);
  // The recording still lists it as valid: it stays out of the tables. Asking again is quiet.
  WaitUntil([] { return false; }, 300ms);
  EXPECT_EQ(ReadTables().count("HA451"), 0u);
  wire::QueueRemoveRequest(Link, id);
  ASSERT_TRUE(Link.Process());
  // A second request for the same id must not send another command, so the POST count stays at 1.
  WaitUntil([] { return false; }, 200ms);
  EXPECT_EQ(FlightGear.Server.CountRequests("POST", "/run.cgi"), 1u);
}

TEST_F(BridgeTest, ARemovalOnItsWayWhenFlightGearIsLostStillEndsInOneLine) {
  const std::int32_t id = ReadTables().at("HA451").first.Id;
  int confirmations = 0;
  FlightGear.Server.SetHandler([&confirmations](const TFgTestServer::TRequest& request)
                                   -> std::optional<TFgTestServer::TReply> {
    if (request.Path == "/json/ai/models/aircraft%5B0%5D?d=1") {
      const bool valid = ++confirmations < 3;
      return TFgTestServer::TReply{200, std::string(R"({"path":"/ai/models/aircraft","name":"aircraft","index":0,)") +
                                            R"("children":[{"name":"id","value":)" + (valid ? "4" : "-1") +
                                            R"(,"index":0},{"name":"valid","value":)" + (valid ? "true" : "false") +
                                            R"(,"index":0}]})"};
    }
    if (request.Path.rfind("/run.cgi", 0) == 0) return TFgTestServer::TReply{501, "{}"};
    return std::nullopt;
  });
  wire::QueueRemoveRequest(Link, id);
  ASSERT_TRUE(Link.Process());
  // FlightGear counts as lost before its confirmation comes (a stalled frame on its side).
  Bridge.Tick(TFgBridge::TClock::now() + TFgBridge::kStaleAfter + 1s);
  ASSERT_THAT(Events("flightgear-lost"), SizeIs(1));
  // Losing FlightGear does not cancel the pending removal. Once FlightGear answers again, the
  // confirmation still ends in one "removed" line and no "remove-failed".
  ASSERT_TRUE(WaitForEvent("removed")) << Dump();
  EXPECT_THAT(Events("removed").front(), HasSubstr("id=" + std::to_string(id) + " callsign=HA451"));
  EXPECT_THAT(Events("remove-failed"), SizeIs(0));
}

TEST_F(BridgeTest, RemovalThatFlightGearDoesNotCarryOutFailsAndTheAircraftReturns) {
  // aircraft[1] (HA026, id 5) stays valid whatever is asked.
  FlightGear.Server.SetRoute("/json/ai/models/aircraft%5B1%5D?d=1",
                             R"({"path":"/ai/models/aircraft[1]","name":"aircraft","index":1,"children":[)"
                             R"({"name":"id","value":5,"index":0},{"name":"valid","value":true,"index":0}]})");
  const std::int32_t id = ReadTables().at("HA026").first.Id;
  wire::QueueRemoveRequest(Link, id);
  ASSERT_TRUE(Link.Process());
  // The row is gone at once, as in every removal. It comes back only after the bridge gives up.
  EXPECT_EQ(ReadTables().count("HA026"), 0u);
  ASSERT_TRUE(WaitForEvent("remove-failed")) << Dump();
  EXPECT_THAT(Events("remove-failed").front(), HasSubstr("callsign=HA026"));
  EXPECT_THAT(Events("remove-failed").front(), HasSubstr("still valid"));
  EXPECT_EQ(ReadTables().count("HA026"), 1u);
  // An id nobody has: said once however often the console asks.
  for (int i = 0; i < 3; ++i) {
    wire::QueueRemoveRequest(Link, -999);
    ASSERT_TRUE(Link.Process());
  }
  EXPECT_THAT(Events("remove-unknown"), SizeIs(1));
}

TEST_F(BridgeTest, TextsGoToFlightGearsAtcMessage) {
  wire::QueueTextDisplay(Link, "Honolulu Control: descend FL100, M\xFC"
                               "nchen");
  ASSERT_TRUE(Link.Process());
  // The POST is sent asynchronously, so the test waits for it rather than checking right away.
  ASSERT_TRUE(WaitUntil([&] { return FlightGear.Server.CountRequests("POST", "/json/sim/messages/atc") == 1; }));
  std::string body;
  for (const TFgTestServer::TRequest& request : FlightGear.Server.Requests()) {
    if (request.Method == "POST") body = request.Body;
  }
  const QJsonObject value = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
  EXPECT_EQ(value.value("value").toString(), QString::fromUtf8("Honolulu Control: descend FL100, M\xC3\xBCnchen"));
  // The log line escapes the non-ASCII byte as \xFC instead of writing it raw.
  EXPECT_THAT(Events("message"), Contains(HasSubstr("text=Honolulu Control: descend FL100, M\\xFCnchen")));
  EXPECT_THAT(Events("message-failed"), SizeIs(0));
  // FlightGear refusing it is said.
  FlightGear.Server.SetRoute("/json/sim/messages/atc", "{}", 500);
  wire::QueueTextDisplay(Link, "again");
  ASSERT_TRUE(Link.Process());
  ASSERT_TRUE(WaitForEvent("message-failed")) << Dump();
  EXPECT_THAT(Events("message-failed").front(), HasSubstr("HTTP 500"));
}

TEST_F(BridgeTest, ThePilotsKeysInFlightGearAreTheConsolesHotKeys) {
  // FlightGear started without flightgear-keys.xml: said once.
  EXPECT_THAT(Events("pilot-keys-missing"), SizeIs(1));
  // Sets FlightGear's two key counters before the console registers its keys.
  FlightGear.SetPilotKeys(2, 5);
  Link.RegisterHotKey(TFgBridge::kSayAgainKey);
  Link.RegisterHotKey(TFgBridge::kRogerKey);
  // Each RegisterHotKey takes one slot, so two registrations give two slots.
  ASSERT_EQ(Link.GetKeySlots().size(), 2u);
  // The counters as they stand are no press.
  const std::size_t reads = FlightGear.Server.CountRequests("GET", "/json/corvandel");
  ASSERT_TRUE(WaitUntil([&] { return FlightGear.Server.CountRequests("GET", "/json/corvandel") > reads + 2; }));
  EXPECT_FALSE(Link.HotKeyPressed(TFgBridge::kRogerKey));
  EXPECT_FALSE(Link.HotKeyPressed(TFgBridge::kSayAgainKey));

  // Only the second counter moves, from 5 to 6. It maps to kRogerKey, the key registered second.
  FlightGear.SetPilotKeys(2, 6);
  ASSERT_TRUE(WaitForEvent("key-pressed")) << Dump();
  EXPECT_THAT(Events("key-pressed").front(), HasSubstr("key=9 code=57"));
  EXPECT_TRUE(Link.HotKeyPressed(TFgBridge::kRogerKey));
  EXPECT_FALSE(Link.HotKeyPressed(TFgBridge::kSayAgainKey));
  // Now the first counter moves, from 2 to 3. It maps to kSayAgainKey, giving the second
  // "key-pressed".
  FlightGear.SetPilotKeys(3, 6);
  ASSERT_TRUE(WaitForEvent("key-pressed", 2)) << Dump();
  EXPECT_TRUE(Link.HotKeyPressed(TFgBridge::kSayAgainKey));
}

TEST_F(BridgeTest, AStoppedFlightGearEmptiesTheTablesOnceAndTheTrafficReturns) {
  const std::int32_t before = ReadTables().at("HA451").first.Id;
  // FlightGear stops answering but keeps the connection, so the loss is detected by timeout, not
  // by refusal.
  FlightGear.Server.Pause();
  // The console keeps being answered at once from the last read, then from empty tables.
  std::size_t exchanges = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        // Until "flightgear-lost" is logged, every exchange must still find the tables filled from
        // the last good read.
        EXPECT_FALSE(ReadTables().empty() && Events("flightgear-lost").empty());
        ++exchanges;
        return !Events("flightgear-lost").empty();
      },
      15s))
      << Dump();
  // More than ten exchanges during the outage show that the console was answered without waiting
  // on FlightGear.
  EXPECT_GT(exchanges, 10u);
  EXPECT_THAT(Events("flightgear-lost").front(), HasSubstr("reason=no answer within"));
  EXPECT_TRUE(ReadTables().empty());
  // More time without FlightGear: no more lines.
  WaitUntil([] { return false; }, 1500ms);
  EXPECT_THAT(Events("flightgear-lost"), SizeIs(1));

  FlightGear.Server.Resume();
  ASSERT_TRUE(WaitForEvent("flightgear-back")) << Dump();
  const std::map<std::string, TListing> listed = ReadTables();
  EXPECT_THAT(listed, SizeIs(43));
  // New ids: the console aged the old ones out for good.
  EXPECT_LT(listed.at("HA451").first.Id, before);
}

TEST_F(BridgeTest, AGoneFlightGearAndGarbageFromFlightGear) {
  // Closing the listening socket makes the reader's requests fail with "connection refused" rather
  // than time out.
  FlightGear.Server.Close();
  ASSERT_TRUE(WaitForEvent("flightgear-lost")) << Dump();
  EXPECT_THAT(Events("flightgear-lost").front(), HasSubstr("reason=connection refused"));
  ASSERT_TRUE(FlightGear.Server.Reopen());
  ASSERT_TRUE(WaitForEvent("flightgear-back")) << Dump();

  // Not JSON: said, and the tables keep the last read until it is too old.
  FlightGear.Server.SetRoute(FgRequestPath(TFgRequest::AiModels), "<html>Internal error</html>");
  const auto notJson = [&] {
    for (const std::string& line : Events("flightgear-problem")) {
      if (line.find("not JSON") != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitUntil(notJson)) << Dump();
  // The second loss comes from the last good read growing too old while the replies stay unusable.
  // It empties the tables.
  ASSERT_TRUE(WaitForEvent("flightgear-lost", 2)) << Dump();
  EXPECT_TRUE(ReadTables().empty());

  // One aircraft with an absurd latitude: left out and said; the others are listed.
  std::string models = FgTestFile("ai-models-phnl.json");
  const std::size_t at = models.find("21.330641");
  ASSERT_NE(at, std::string::npos);
  // Replaces the nine characters of the first occurrence of "21.330641", HA451's latitude, with
  // "321.330641". Only that aircraft gets an impossible value.
  models.replace(at, 9, "321.330641");
  FlightGear.Server.SetRoute(FgRequestPath(TFgRequest::AiModels), models);
  // One bad aircraft does not fail the whole reply, so FlightGear counts as back with 42 aircraft.
  ASSERT_TRUE(WaitForEvent("flightgear-back", 2)) << Dump();
  const std::map<std::string, TListing> listed = ReadTables();
  EXPECT_THAT(listed, SizeIs(42));
  EXPECT_EQ(listed.count("HA451"), 0u);
  EXPECT_THAT(Events("flightgear-problem"), Contains(HasSubstr("id=4: latitude-deg 321.331 out of range")));
}

}  // namespace
}  // namespace corvandel
