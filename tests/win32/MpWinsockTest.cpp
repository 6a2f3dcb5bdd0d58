// The multiplayer station over Winsock, under Wine in the ordinary test run: two stations on
// loopback see each other and the chat crosses once; an overlong datagram is seen as overlong; the
// station's thread wakes for a chat line.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "multiplayer/MpCodec.h"
#include "multiplayer/TMpSession.h"
#include "multiplayer/TMpStationThread.h"
#include "multiplayer/TUdpSocket.h"

namespace corvandel::multiplayer {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;

TMpStationSettings Station(const std::string& callsign, std::uint16_t listen, std::uint16_t other) {
  TMpStationSettings settings;
  settings.Callsign = callsign;
  settings.LatitudeDeg = 49.4987;
  settings.LongitudeDeg = 11.0781;
  settings.ElevationFt = 1046;
  settings.FrequencyMhz = 118.305;
  settings.ListenAddress = "127.0.0.1";
  settings.ListenPort = listen;
  settings.Destinations.push_back({"127.0.0.1", other});
  return settings;
}

std::uint16_t FreePort() {
  TUdpSocket probe;
  std::string error;
  EXPECT_TRUE(probe.Open("127.0.0.1", 0, error)) << error;
  return probe.LocalPort();
}

TEST(WinsockStation, TwoStationsSeeEachOtherAndTheChatCrossesOnce) {
  const std::uint16_t portA = FreePort();
  const std::uint16_t portB = FreePort();
  TMpSession a(Station("EDDN_TW", portA, portB), {});
  TMpSession b(Station("EDDN_GN", portB, portA), {});
  std::string error;
  ASSERT_TRUE(a.Open(error)) << error;
  ASSERT_TRUE(b.Open(error)) << error;
  a.Say("EDDN_GN, EDDN_TW, DLH4TK is yours");
  std::vector<std::string> heard;
  auto now = TMpClock::now();
  const auto deadline = TMpClock::now() + kPatience;
  for (int second = 0; second < 12 && TMpClock::now() < deadline; ++second, now += 1s) {
    a.Pump(now);
    const auto expected = static_cast<std::uint64_t>(second + 1);
    while (b.Stats().Received < expected && TMpClock::now() < deadline) {
      b.Wait(50);
      b.Pump(now);
    }
    for (const TMpEvent& event : b.TakeEvents())
      if (event.Kind == TMpEventKind::Chat) heard.push_back(event.Callsign + ": " + event.Text);
  }
  ASSERT_NE(b.Pilots().Find("EDDN_TW"), nullptr);
  EXPECT_EQ(b.Pilots().Find("EDDN_TW")->AtcFrequencyHz, "118305000");
  EXPECT_NEAR(b.Pilots().Find("EDDN_TW")->Place.LatitudeDeg, 49.4987, 1e-7);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], "EDDN_TW: EDDN_GN, EDDN_TW, DLH4TK is yours");
}

TEST(WinsockStation, AnOverlongDatagramIsSeenAsOverlong) {
  TUdpSocket sender;
  TUdpSocket receiver;
  std::string error;
  ASSERT_TRUE(sender.Open("127.0.0.1", 0, error)) << error;
  ASSERT_TRUE(receiver.Open("127.0.0.1", 0, error)) << error;
  const std::vector<std::uint8_t> big(3000, 0x42);
  ASSERT_TRUE(sender.SendTo({0x7f000001, receiver.LocalPort()}, big.data(), big.size(), error)) << error;
  ASSERT_TRUE(receiver.Wait(static_cast<int>(std::chrono::milliseconds(kPatience).count())));
  std::uint8_t buffer[100];
  std::size_t size = 0;
  TUdpAddress from;
  ASSERT_EQ(receiver.ReceiveFrom(buffer, sizeof buffer, size, from, error), TUdpSocket::TReceived::Datagram) << error;
  EXPECT_GT(size, sizeof buffer);
  EXPECT_EQ(from.Port, sender.LocalPort());
  EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof buffer, size, from, error), TUdpSocket::TReceived::Nothing);
}

TEST(WinsockStation, TheThreadSendsAChatLineAtOnce) {
  TUdpSocket pilot;
  std::string error;
  ASSERT_TRUE(pilot.Open("127.0.0.1", 0, error)) << error;
  TMpStationThread station(Station("EDDN_TW", 0, pilot.LocalPort()), {});
  station.Start();
  std::vector<std::uint8_t> buffer(2048);
  TMpPositionMessage presence;
  // The first presence, then the line well before the next second's.
  const auto deadline = TMpClock::now() + kPatience;
  bool said = false;
  bool heard = false;
  while (!heard && TMpClock::now() < deadline) {
    if (!pilot.Wait(100)) continue;
    std::size_t size = 0;
    TUdpAddress from;
    if (pilot.ReceiveFrom(buffer.data(), buffer.size(), size, from, error) != TUdpSocket::TReceived::Datagram) continue;
    std::string reason;
    ASSERT_TRUE(DecodeMpDatagram(buffer.data(), size, presence, reason)) << reason;
    heard = presence.Chat == "DLH4TK, contact Langen Radar 123.975";
    if (!said) {
      station.Say("DLH4TK, contact Langen Radar 123.975");
      said = true;
    }
  }
  EXPECT_TRUE(heard);
  station.Stop();
}

}  // namespace
}  // namespace corvandel::multiplayer
