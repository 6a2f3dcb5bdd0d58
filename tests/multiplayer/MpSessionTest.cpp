// The station on real UDP sockets on loopback: a stand-in FlightGear pilot that sends the datagrams
// captured from the real FlightGear and reads what the station sends back, two stations talking
// peer-to-peer, malformed datagrams each dropped with one log line, and the station's thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "multiplayer/MpCodec.h"
#include "multiplayer/MpMalformedCases.h"
#include "multiplayer/MpTestSupport.h"
#include "multiplayer/TMpSession.h"
#include "multiplayer/TMpStationThread.h"

namespace corvandel::multiplayer {
namespace {

using namespace std::chrono_literals;
using test::TBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr auto kPatience = 10s;
const TUdpAddress kLoopback{0x7f000001, 0};

TUdpAddress At(std::uint16_t port) {
  return {kLoopback.Host, port};
}

// A FlightGear stand-in: a socket of its own that sends what FlightGear sent and reads the station.
class FakePilot {
 public:
  FakePilot() {
    std::string error;
    EXPECT_TRUE(Socket.Open("127.0.0.1", 0, error)) << error;
  }
  std::uint16_t Port() const { return Socket.LocalPort(); }

  void Send(const TBytes& datagram, std::uint16_t port) {
    std::string error;
    EXPECT_TRUE(Socket.SendTo(At(port), datagram.data(), datagram.size(), error)) << error;
  }

  // The station's next datagram, decoded; false when none came in time.
  bool Receive(TMpPositionMessage& message, TUdpAddress* from = nullptr) {
    const auto deadline = TMpClock::now() + kPatience;
    TBytes buffer(2048);
    while (TMpClock::now() < deadline) {
      std::size_t size = 0;
      TUdpAddress sender;
      std::string error;
      if (Socket.ReceiveFrom(buffer.data(), buffer.size(), size, sender, error) == TUdpSocket::TReceived::Datagram) {
        if (from != nullptr) *from = sender;
        std::string reason;
        EXPECT_TRUE(DecodeMpDatagram(buffer.data(), size, message, reason, true)) << reason;
        return true;
      }
      Socket.Wait(100);
    }
    return false;
  }

  bool NothingWaiting() { return !Socket.Wait(0); }

 private:
  TUdpSocket Socket;
};

TMpStationSettings StationAt(std::uint16_t pilotPort) {
  TMpStationSettings settings;
  settings.Callsign = "PHNL_TW";
  settings.LatitudeDeg = 21.318691;
  settings.LongitudeDeg = -157.922407;
  settings.ElevationFt = 13.0;
  settings.FrequencyMhz = 118.1;
  settings.RangeNm = 60;
  settings.ListenAddress = "127.0.0.1";
  settings.ListenPort = 0;
  if (pilotPort != 0) settings.Destinations.push_back({"127.0.0.1", pilotPort});
  return settings;
}

class Station : public ::testing::Test {
 protected:
  void Open(TMpStationSettings settings) {
    Session = std::make_unique<TMpSession>(std::move(settings), [this](const std::string& line) { Log.push_back(line); });
    std::string error;
    ASSERT_TRUE(Session->Open(error)) << error;
    Log.clear();  // what Open warns of
  }

  // Pumps at the simulated time Now until `done` holds (the socket waits in between).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = TMpClock::now() + kPatience;
    while (TMpClock::now() < deadline) {
      Session->Pump(Now);
      if (done()) return true;
      Session->Wait(100);
    }
    return false;
  }

  bool ReceivedCount(std::uint64_t count) {
    return PumpUntil([&] { return Session->Stats().Received >= count; });
  }

  // Takes the presences sent at Now, Now + 1 s, ... for `seconds` and returns their chat values.
  std::vector<std::string> ChatOverSeconds(int seconds) {
    std::vector<std::string> chats;
    for (int i = 0; i < seconds; ++i) {
      Session->Pump(Now);
      TMpPositionMessage presence;
      EXPECT_TRUE(Pilot.Receive(presence));
      chats.push_back(presence.Chat);
      Now += 1s;
    }
    return chats;
  }

  FakePilot Pilot;
  std::unique_ptr<TMpSession> Session;
  std::vector<std::string> Log;
  TMpClock::time_point Now = TMpClock::now();
};

TEST_F(Station, TakesFlightGearsDatagramsPositionTransponderAndEachChatLineOnce) {
  Open(StationAt(0));
  const std::vector<TBytes> datagrams = test::Captured("squawk-7700");
  for (const TBytes& datagram : datagrams)
    Pilot.Send(datagram, Session->LocalPort());
  ASSERT_TRUE(ReceivedCount(datagrams.size()));
  EXPECT_EQ(Session->Stats().Positions, datagrams.size());
  EXPECT_EQ(Session->Stats().Dropped, 0u);
  const TMpPilot* pilot = Session->Pilots().Find("N815CV");
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(pilot->Type, "C172");
  EXPECT_NEAR(pilot->Place.LatitudeDeg, test::kCapturedLatitudeDeg, 1e-5);
  EXPECT_NEAR(pilot->Place.LongitudeDeg, test::kCapturedLongitudeDeg, 1e-5);
  EXPECT_NEAR(pilot->AltitudeFt, test::kCapturedAltitudeFt, 1.0);
  EXPECT_NEAR(pilot->Motion.HeadingDeg, test::kCapturedHeadingDeg, 0.1);
  EXPECT_EQ(pilot->Transponder.Code, 7700);
  EXPECT_EQ(pilot->Transponder.AltitudeFt, 0);

  const std::vector<TMpEvent> events = Session->TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Kind, TMpEventKind::PilotJoined);
  EXPECT_EQ(events[1].Kind, TMpEventKind::Chat);
  EXPECT_EQ(events[1].Callsign, "N815CV");
  EXPECT_EQ(events[1].Text, "N815CV squawking 7700");

  // Ten seconds without a datagram: gone.
  Now += 10s;
  Session->Pump(Now);
  EXPECT_EQ(Session->Pilots().Find("N815CV"), nullptr);
  const std::vector<TMpEvent> later = Session->TakeEvents();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].Kind, TMpEventKind::PilotLeft);
  EXPECT_TRUE(Log.empty());
}

TEST_F(Station, PassesOverPilotsNotPlacedYetWithoutALogLine) {
  Open(StationAt(0));
  const std::vector<TBytes> datagrams = test::Captured("parked-chat");
  for (int i = 0; i <= test::kUnsettledDatagrams; ++i)
    Pilot.Send(datagrams[static_cast<std::size_t>(i)], Session->LocalPort());
  ASSERT_TRUE(ReceivedCount(test::kUnsettledDatagrams + 1));
  EXPECT_EQ(Session->Stats().Unplaced, static_cast<std::uint64_t>(test::kUnsettledDatagrams));
  EXPECT_EQ(Session->Stats().Dropped, 0u);
  EXPECT_EQ(Session->Stats().Positions, 1u);
  EXPECT_TRUE(Log.empty());
  ASSERT_NE(Session->Pilots().Find("N815CV"), nullptr);
}

TEST_F(Station, SendsItsPresenceOnceASecondAsAController) {
  Open(StationAt(Pilot.Port()));
  std::vector<double> times;
  for (int second = 0; second < 3; ++second) {
    Session->Pump(Now);
    Session->Pump(Now + 500ms);  // not due yet
    TMpPositionMessage presence;
    ASSERT_TRUE(Pilot.Receive(presence));
    EXPECT_EQ(presence.Callsign, "PHNL_TW");
    EXPECT_TRUE(IsControllerModel(presence.Model));
    EXPECT_EQ(presence.RangeNm, 60);
    EXPECT_EQ(presence.AtcFrequencyHz, "118100000");
    EXPECT_TRUE(presence.HasChat);
    EXPECT_EQ(presence.Chat, "");
    EXPECT_EQ(presence.Encoding, TMpEncoding::Packed);
    EXPECT_NEAR(presence.Place.LatitudeDeg, 21.318691, 1e-7);
    EXPECT_NEAR(presence.Place.LongitudeDeg, -157.922407, 1e-7);
    EXPECT_NEAR(presence.Place.AltitudeM / kMetresPerFoot, 13.0, 0.01);
    times.push_back(presence.TimeS);
    Now += 1s;
  }
  EXPECT_NEAR(times[1] - times[0], 1.0, 1e-6);
  EXPECT_NEAR(times[2] - times[1], 1.0, 1e-6);
  EXPECT_TRUE(Pilot.NothingWaiting());
}

TEST_F(Station, ChatIsHeldTenSecondsThenClearedAndTheSameWordsAgainDiffer) {
  Open(StationAt(Pilot.Port()));
  Session->Pump(Now);
  TMpPositionMessage first;
  ASSERT_TRUE(Pilot.Receive(first));
  Now += 200ms;
  Session->Say("N815CV, Honolulu Tower, runway 8L cleared for take-off");
  // Out at once, not at the next second.
  const std::vector<std::string> chats = ChatOverSeconds(11);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(chats[i], "N815CV, Honolulu Tower, runway 8L cleared for take-off") << i;
  EXPECT_EQ(chats[10], "");
  // FlightGear shows a station's line only when it differs from the last one it showed.
  Session->Say("N815CV, Honolulu Tower, runway 8L cleared for take-off");
  EXPECT_EQ(ChatOverSeconds(1)[0], "N815CV, Honolulu Tower, runway 8L cleared for take-off ");
}

TEST_F(Station, ChatLinesInARowEachHeldThreeSecondsLongOnesSplitBetweenWords) {
  Open(StationAt(Pilot.Port()));
  Session->Say("one");
  Session->Say("two");
  std::string longLine;
  for (int i = 0; longLine.size() < 300; ++i)
    longLine += "word" + std::to_string(i) + " ";
  Session->Say(longLine);
  const std::vector<std::string> chats = ChatOverSeconds(20);
  EXPECT_THAT(std::vector<std::string>(chats.begin(), chats.begin() + 6), ElementsAre("one", "one", "one", "two", "two", "two"));
  ASSERT_LE(chats[6].size(), TMpSession::kMaxChatBytes);
  EXPECT_EQ(chats[6].back() != ' ', true);
  EXPECT_EQ(chats[6] + " " + chats[9] + " ", longLine);
  EXPECT_EQ(chats[19], "");
}

TEST_F(Station, AnswersPilotsAtTheirOwnAddress) {
  TMpStationSettings settings = StationAt(0);
  settings.AnswerPilots = true;
  Open(settings);
  Pilot.Send(test::Captured("squawk-7700").front(), Session->LocalPort());
  ASSERT_TRUE(ReceivedCount(1));
  TMpPositionMessage presence;
  TUdpAddress from;
  ASSERT_TRUE(Pilot.Receive(presence, &from));
  EXPECT_EQ(presence.Callsign, "PHNL_TW");
  EXPECT_EQ(from.Port, Session->LocalPort());
}

TEST_F(Station, DropsEachMalformedDatagramWithOneLogLine) {
  Open(StationAt(0));
  std::uint64_t sent = 0;
  for (const test::MalformedCase& malformed : test::kMalformed) {
    SCOPED_TRACE(malformed.Name);
    Log.clear();
    Pilot.Send(malformed.Make(), Session->LocalPort());
    ASSERT_TRUE(ReceivedCount(++sent));
    EXPECT_EQ(Session->Stats().Dropped, sent);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_THAT(Log[0], HasSubstr("multiplayer: dropped a datagram from 127.0.0.1:" + std::to_string(Pilot.Port())));
    EXPECT_THAT(Log[0], HasSubstr(malformed.Reason));
    EXPECT_EQ(Session->Pilots().Size(), 0u);
    Now += 1min;  // a new minute: every drop gets its line
  }
}

TEST_F(Station, AFloodOfMalformedDatagramsLogsTwentyLinesAMinuteAndCountsTheRest) {
  Open(StationAt(0));
  const TBytes garbage(40, 0x55);
  for (int i = 0; i < 50; ++i)
    Pilot.Send(garbage, Session->LocalPort());
  ASSERT_TRUE(ReceivedCount(50));
  EXPECT_EQ(Log.size(), static_cast<std::size_t>(TMpSession::kDropLinesPerMinute));
  Now += 1min;
  Pilot.Send(garbage, Session->LocalPort());
  ASSERT_TRUE(ReceivedCount(51));
  ASSERT_EQ(Log.size(), TMpSession::kDropLinesPerMinute + 2u);
  EXPECT_EQ(Log[20], "multiplayer: 30 more malformed datagrams dropped in the last minute");
}

TEST(TwoStations, SeeEachOtherPeerToPeerAndChatArrivesOnce) {
  // Ports first, then each station sends to the other's.
  TUdpSocket probeA;
  TUdpSocket probeB;
  std::string error;
  ASSERT_TRUE(probeA.Open("127.0.0.1", 0, error));
  ASSERT_TRUE(probeB.Open("127.0.0.1", 0, error));
  const std::uint16_t portA = probeA.LocalPort();
  const std::uint16_t portB = probeB.LocalPort();
  probeA.Close();
  probeB.Close();
  TMpStationSettings a = StationAt(portB);
  a.ListenPort = portA;
  TMpStationSettings b = StationAt(portA);
  b.Callsign = "PHNL_GN";
  b.ListenPort = portB;
  b.Encoding = TMpEncoding::Original;
  TMpSession stationA(a, {});
  TMpSession stationB(b, {});
  ASSERT_TRUE(stationA.Open(error)) << error;
  ASSERT_TRUE(stationB.Open(error)) << error;

  stationA.Say("PHNL_GN, PHNL_TW, handing over N815CV");
  std::vector<TMpEvent> heardByB;
  auto now = TMpClock::now();
  const auto deadline = TMpClock::now() + kPatience;
  // Twelve simulated seconds: A's line goes out in ten presences.
  for (int second = 0; second < 12 && TMpClock::now() < deadline; ++second, now += 1s) {
    stationA.Pump(now);
    stationB.Pump(now);
    const std::uint64_t expected = static_cast<std::uint64_t>(second + 1);
    while (TMpClock::now() < deadline &&
           (stationB.Stats().Received < expected || stationA.Stats().Received < expected)) {
      stationB.Wait(50);
      stationA.Pump(now);
      stationB.Pump(now);
    }
    for (TMpEvent& event : stationB.TakeEvents())
      heardByB.push_back(std::move(event));
  }
  ASSERT_NE(stationA.Pilots().Find("PHNL_GN"), nullptr);
  ASSERT_NE(stationB.Pilots().Find("PHNL_TW"), nullptr);
  EXPECT_TRUE(stationB.Pilots().Find("PHNL_TW")->IsController);
  EXPECT_EQ(stationB.Pilots().Find("PHNL_TW")->AtcFrequencyHz, "118100000");
  std::vector<std::string> chat;
  for (const TMpEvent& event : heardByB)
    if (event.Kind == TMpEventKind::Chat) chat.push_back(event.Callsign + ": " + event.Text);
  EXPECT_THAT(chat, ElementsAre("PHNL_TW: PHNL_GN, PHNL_TW, handing over N815CV"));
  EXPECT_GE(stationB.Stats().Received, 10u);
}

TEST(StationThread, RunsTheStationWithoutHoldingTheCaller) {
  FakePilot pilot;
  TMpStationThread station(StationAt(pilot.Port()), {});
  station.Start();
  TMpPositionMessage presence;
  ASSERT_TRUE(pilot.Receive(presence));
  const auto deadline = TMpClock::now() + kPatience;
  TMpStationThread::TUpdate update = station.TakeUpdate();
  while (!update.Opened && TMpClock::now() < deadline) {
    std::this_thread::sleep_for(2ms);  // between looks at the condition
    update = station.TakeUpdate();
  }
  ASSERT_TRUE(update.Opened) << update.Error;

  for (const TBytes& datagram : test::Captured("squawk-7700"))
    pilot.Send(datagram, update.LocalPort);
  std::vector<TMpEvent> events;
  while (TMpClock::now() < deadline) {
    update = station.TakeUpdate();
    events.insert(events.end(), update.Events.begin(), update.Events.end());
    if (update.Pilots->size() == 1 && events.size() == 2) break;
    std::this_thread::sleep_for(2ms);  // between looks at the condition
  }
  ASSERT_EQ(update.Pilots->size(), 1u);
  EXPECT_EQ(update.Pilots->front().Callsign, "N815CV");
  EXPECT_EQ(update.Pilots->front().Transponder.Code, 7700);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].Text, "N815CV squawking 7700");

  station.Say("N815CV, squawk 7700 received");
  bool heard = false;
  while (!heard && pilot.Receive(presence))
    heard = presence.Chat == "N815CV, squawk 7700 received";
  EXPECT_TRUE(heard);
  station.Stop();
}

TEST(StationThread, ReportsWhyItCouldNotOpen) {
  TMpStationSettings settings = StationAt(0);
  settings.Callsign = "TOOLONGCALL";
  TMpStationThread station(settings, {});
  station.Start();
  TMpStationThread::TUpdate update;
  const auto deadline = TMpClock::now() + kPatience;
  while (update.Error.empty() && TMpClock::now() < deadline) {
    std::this_thread::sleep_for(2ms);  // between looks at the condition
    update = station.TakeUpdate();
  }
  EXPECT_FALSE(update.Opened);
  EXPECT_EQ(update.Error, "the station's callsign must have 1 to 7 characters");
}

}  // namespace
}  // namespace corvandel::multiplayer
