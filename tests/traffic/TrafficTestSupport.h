#pragma once

// AI traffic, own aircraft and weather written into the module emulator's offset space, byte by
// byte in little-endian order as the simulator lays them out, and a traffic controller polling it
// through the loopback transport on a clock the test moves.

#include "common/CaseName.h"
#include "common/TLinkPump.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/SimlinkTestSupport.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLinkThread.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"
#include "traffic/TATC.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace corvandel::test {

// One aircraft as the simulator lists it.
struct TestAircraft {
  std::int32_t Id = -5000;
  float Latitude = 49.5f;
  float Longitude = 11.0f;
  float Altitude = 5000.0f;
  std::uint16_t Heading = 90;
  std::string ATCId = "DLH123";
  std::uint8_t State = 140;
  std::uint16_t COM1 = 0x1825;
  std::string Departure = "EDDN";
  std::string Destination = "EDDF";
  std::uint8_t RunwayNumber = 0;
  std::uint8_t RunwayDesignator = 0;
};

enum class TTable { Ground, Airborne };

inline void PutLe(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text,
                    std::size_t room) {
  for (std::size_t i = 0; i < room; ++i)
    bytes[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
}

// The 40-byte entry and 20-byte supplement of an aircraft.
inline std::vector<std::uint8_t> EntryBytes(const TestAircraft& a) {
  std::vector<std::uint8_t> bytes(fsoffset::kTrafficEntrySize, 0);
  PutLe(bytes, 0, static_cast<std::uint32_t>(a.Id), 4);
  PutLe(bytes, 4, std::bit_cast<std::uint32_t>(a.Latitude), 4);
  PutLe(bytes, 8, std::bit_cast<std::uint32_t>(a.Longitude), 4);
  PutLe(bytes, 12, std::bit_cast<std::uint32_t>(a.Altitude), 4);
  PutLe(bytes, 16, a.Heading, 2);
  PutLe(bytes, 18, 0xA5A5A5A5, 4);  // bytes the program does not use
  PutText(bytes, 22, a.ATCId, 15);
  bytes[37] = a.State;
  PutLe(bytes, 38, a.COM1, 2);
  return bytes;
}

inline std::vector<std::uint8_t> SupplementBytes(const TestAircraft& a) {
  std::vector<std::uint8_t> bytes(fsoffset::kTrafficSupplementSize, 0);
  PutLe(bytes, 0, 0x5A5A5A5A5A5A5A5AULL, 8);
  PutText(bytes, 8, a.Departure, 4);
  PutText(bytes, 12, a.Destination, 4);
  bytes[16] = a.RunwayNumber;
  bytes[17] = a.RunwayDesignator;
  bytes[18] = 0x77;
  bytes[19] = 0x77;
  return bytes;
}

inline void PutAircraft(TModuleEmulator& emulator, TTable table, int index, const TestAircraft& a) {
  const bool ground = table == TTable::Ground;
  const std::vector<std::uint8_t> entry = EntryBytes(a);
  const std::vector<std::uint8_t> supplement = SupplementBytes(a);
  emulator.Poke(ground ? fsoffset::GroundTrafficEntry(index) : fsoffset::AirborneTrafficEntry(index),
                entry.data(), entry.size());
  emulator.Poke(
      ground ? fsoffset::GroundTrafficSupplement(index) : fsoffset::AirborneTrafficSupplement(index),
      supplement.data(), supplement.size());
}

// Empties both tables (and their supplements).
inline void ClearTraffic(TModuleEmulator& emulator) {
  const std::vector<std::uint8_t> zeros(fsoffset::kTrafficTableLength * fsoffset::kTrafficEntrySize, 0);
  emulator.Poke(fsoffset::kGroundTrafficEntries, zeros.data(), zeros.size());
  emulator.Poke(fsoffset::kAirborneTrafficEntries, zeros.data(), zeros.size());
  emulator.Poke(fsoffset::kGroundTrafficSupplements, zeros.data(),
                fsoffset::kTrafficTableLength * fsoffset::kTrafficSupplementSize);
  emulator.Poke(fsoffset::kAirborneTrafficSupplements, zeros.data(),
                fsoffset::kTrafficTableLength * fsoffset::kTrafficSupplementSize);
}

inline void PutLe16(TModuleEmulator& emulator, std::uint32_t offset, std::uint16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
  emulator.Poke(offset, bytes, 2);
}

inline void PutLe32(TModuleEmulator& emulator, std::uint32_t offset, std::uint32_t value) {
  std::vector<std::uint8_t> bytes(4);
  PutLe(bytes, 0, value, 4);
  emulator.Poke(offset, bytes.data(), 4);
}

inline void PutDouble(TModuleEmulator& emulator, std::uint32_t offset, double value) {
  std::vector<std::uint8_t> bytes(8);
  PutLe(bytes, 0, std::bit_cast<std::uint64_t>(value), 8);
  emulator.Poke(offset, bytes.data(), 8);
}

// The weather the simulator answers a request with.
struct TestWeather {
  std::string Station = "EDDN";
  std::uint16_t Pressure = 16208;
  std::uint16_t Visibility = 1000;
  std::int16_t Temperature = -5;
  std::uint16_t WindSpeed = 12;
  std::uint16_t WindDirection = 32768;
};

// Answers every weather request with the reply: after the block at 0xCC00 was written, the
// station and the five values are put into it, as the simulator does.
inline void AnswerWeather(TModuleEmulator& emulator, const TestWeather& weather) {
  emulator.SetAfterWrite([&emulator, weather](std::uint32_t offset, std::uint32_t /*size*/) {
    if (offset != fsoffset::kWeather) return;
    std::vector<std::uint8_t> station(4, 0);
    for (std::size_t i = 0; i < 4 && i < weather.Station.size(); ++i)
      station[i] = static_cast<std::uint8_t>(weather.Station[i]);
    emulator.Poke(fsoffset::kWeather + fsoffset::kWeatherStation, station.data(), 4);
    // A station code longer than four characters runs on into the following bytes.
    if (weather.Station.size() > 4)
      emulator.Poke(fsoffset::kWeather + 12, weather.Station.data() + 4, weather.Station.size() - 4);
    PutLe16(emulator, fsoffset::kWeather + fsoffset::kWeatherPressure, weather.Pressure);
    PutLe16(emulator, fsoffset::kWeather + fsoffset::kWeatherVisibility, weather.Visibility);
    PutLe16(emulator, fsoffset::kWeather + fsoffset::kWeatherTemperature,
            static_cast<std::uint16_t>(weather.Temperature));
    PutLe16(emulator, fsoffset::kWeather + fsoffset::kWeatherWindSpeed, weather.WindSpeed);
    PutLe16(emulator, fsoffset::kWeather + fsoffset::kWeatherWindDirection, weather.WindDirection);
  });
}

// A date-time the test clock starts at (some day in 2023, 12:00).
constexpr double kTestEpoch = 45000.5;

// The module emulator behind the loopback transport and the link thread, as the traffic
// controller and the message window use them; the test's own thread takes the link's answers.
class ThreadedLinkTest : public ::testing::Test {
 protected:
  // Waits until the link has done everything handed to it, running its continuations here.
  void Drain() { ASSERT_TRUE(Pump.Drain(Link)); }
  // Runs `job` with the client on the link thread and waits for it.
  void OnLink(TLinkThread::TJob job) {
    Link.Submit(std::move(job));
    Drain();
  }
  void OpenLink() {
    auto code = std::make_shared<std::uint32_t>(99);
    OnLink([code](TFSUIPC& client) { *code = client.Open(0); });
    ASSERT_EQ(*code, fsuipc::kCodeOk) << fsuipc::CodeName(*code);
  }

  TModuleEmulator Emulator;
  TLoopbackTransport Transport{Emulator};
  TLinkPump Pump;
  TLinkThread Link{Transport, Pump.Poster()};
};

// A traffic controller on an open loopback link, without an ATC script, on a test clock.
class ControllerTest : public ThreadedLinkTest {
 protected:
  ControllerTest() : ATC(&Link, "no-such-ATC.txt") {
    ATC.SetClock([this] { return NowDays; });
  }
  void SetUp() override { OpenLink(); }

  // One poll, answered.
  void Poll() {
    ATC.Poll({});
    Drain();
  }

  void AdvanceSeconds(double seconds) { NowDays += seconds / 86400.0; }

  double NowDays = kTestEpoch;
  TATC ATC;
};

}  // namespace corvandel::test
