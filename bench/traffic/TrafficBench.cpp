// One traffic cycle with full tables (96 ground and 96 airborne aircraft, all labelled): the
// controller's poll through the link, then composing the static layer onto the traffic image,
// drawing the traffic with labels and presenting the picture, on a 1920 x 1080 drawing area.
// Goals: median at most 2 ms through the loopback, at most 3 ms through the POSIX transport
// against a module server on a thread of its own.

#include "radar/TAirport.h"
#include "radar/TDisplayFrame.h"
#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"
#include "simlink/FSOffsets.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"
#include "traffic/TATC.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <string>

#if CORVANDEL_SIMLINK_POSIX
#include "common/PosixModuleRun.h"
#endif

namespace corvandel {
namespace {

constexpr double kCentreLatitude = 49.5;
constexpr double kCentreLongitude = 11.0;

void PutLe(std::uint8_t* bytes, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 192 aircraft on a grid over the scope, all in a labelled state, with the own aircraft airborne.
void FillSimulator(TModuleEmulator& emulator) {
  for (int n = 0; n < 192; ++n) {
    const bool ground = n < 96;
    const int index = n % 96;
    std::uint8_t entry[40] = {};
    std::uint8_t supplement[20] = {};
    const float latitude = static_cast<float>(kCentreLatitude - 0.45 + 0.9 * (n / 16) / 12.0);
    const float longitude = static_cast<float>(kCentreLongitude - 1.4 + 2.8 * (n % 16) / 16.0);
    PutLe(entry, static_cast<std::uint32_t>(-(1000 + n)), 4);
    PutLe(entry + 4, std::bit_cast<std::uint32_t>(latitude), 4);
    PutLe(entry + 8, std::bit_cast<std::uint32_t>(longitude), 4);
    PutLe(entry + 12, std::bit_cast<std::uint32_t>(static_cast<float>(2000 + 150 * n)), 4);
    const std::string id = "DLH" + std::to_string(100 + n);
    std::memcpy(entry + 22, id.c_str(), id.size());
    entry[37] = static_cast<std::uint8_t>(139 + n % 4);
    PutLe(entry + 38, 0x1825, 2);
    std::memcpy(supplement + 8, "EDDN", 4);
    std::memcpy(supplement + 12, "EDDF", 4);
    supplement[16] = 28;
    supplement[17] = 1;
    emulator.Poke(ground ? fsoffset::GroundTrafficEntry(index) : fsoffset::AirborneTrafficEntry(index), entry,
                  40);
    emulator.Poke(
        ground ? fsoffset::GroundTrafficSupplement(index) : fsoffset::AirborneTrafficSupplement(index),
        supplement, 20);
  }
  std::uint8_t value[8];
  PutLe(value, std::bit_cast<std::uint64_t>(kCentreLatitude + 0.1), 8);
  emulator.Poke(fsoffset::kGpsLatitude, value, 8);
  PutLe(value, std::bit_cast<std::uint64_t>(kCentreLongitude + 0.1), 8);
  emulator.Poke(fsoffset::kGpsLongitude, value, 8);
  PutLe(value, std::bit_cast<std::uint64_t>(1500.0), 8);
  emulator.Poke(fsoffset::kGpsAltitude, value, 8);
  emulator.Poke(fsoffset::kAirline, "Lufthansa", 10);
  emulator.Poke(fsoffset::kFlightNumber, "4711", 5);
}

// A 1920 x 1080 scope at 50 NM around the centre airport with three rings, its static layer drawn.
struct TScope {
  explicit TScope(TFSUIPC* link)
      : Frame(nullptr, &Settings), Screen(&Settings), ATC(link, "no-such-ATC.txt") {
    Settings.RangeColor = 0x00FFFF;
    Settings.Aircraft.TextColor = 0x00FF00;
    Frame.resize(1922, 1082);
    Frame.FrameResize(nullptr);
    Screen.SetDisplayFrame(&Frame);
    Screen.SetATC(&ATC);
    for (int ring : {10, 20, 50})
      Screen.ShowRangeRing(ring);
    Airport.ICAO = "EDDN";
    Airport.Latitude = kCentreLatitude;
    Airport.Longitude = kCentreLongitude;
    Screen.SetAirport(&Airport);
    ATC.SetAirport(&Airport);
    Screen.GetCanvas()->SetBackgroundMode(TBackgroundMode::Transparent);
  }
  TDisplaySettings Settings;
  TDisplayFrame Frame;
  TRadarScreen Screen;
  TAirport Airport;
  TATC ATC;
};

void RunCycles(benchmark::State& state, TFSUIPC& link) {
  TScope scope(&link);
  scope.ATC.Poll();  // the records exist from here on; every cycle updates them
  if (scope.ATC.GetAircraftList().size() != 192) {
    state.SkipWithError("the tables were not read");
    return;
  }
  for (auto _ : state) {
    scope.ATC.Poll();
    scope.Screen.ComposeLayers();
    scope.Screen.DrawTraffic();
    scope.Screen.Present();
  }
  state.counters["aircraft"] = static_cast<double>(scope.ATC.GetAircraftList().size());
}

void BM_TrafficCycleLoopback(benchmark::State& state) {
  TModuleEmulator emulator;
  FillSimulator(emulator);
  TLoopbackTransport transport(emulator);
  TFSUIPC link(transport);
  if (link.Open(0) != 0) {
    state.SkipWithError("open failed");
    return;
  }
  RunCycles(state, link);
}
BENCHMARK(BM_TrafficCycleLoopback)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly();

// The parts of one cycle on their own, through the loopback: the poll, and composing, drawing and
// presenting.
void BM_TrafficPollLoopback(benchmark::State& state) {
  TModuleEmulator emulator;
  FillSimulator(emulator);
  TLoopbackTransport transport(emulator);
  TFSUIPC link(transport);
  link.Open(0);
  TScope scope(&link);
  for (auto _ : state)
    scope.ATC.Poll();
}
BENCHMARK(BM_TrafficPollLoopback)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_TrafficPictureOnly(benchmark::State& state) {
  TModuleEmulator emulator;
  FillSimulator(emulator);
  TLoopbackTransport transport(emulator);
  TFSUIPC link(transport);
  link.Open(0);
  TScope scope(&link);
  scope.ATC.Poll();
  for (auto _ : state) {
    scope.Screen.ComposeLayers();
    scope.Screen.DrawTraffic();
    scope.Screen.Present();
  }
}
BENCHMARK(BM_TrafficPictureOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

#if CORVANDEL_SIMLINK_POSIX
void BM_TrafficCyclePosix(benchmark::State& state) {
  TModuleEmulator emulator;
  FillSimulator(emulator);
  RunAgainstPosixModule(state, emulator, [&state](TFSUIPC& link) { RunCycles(state, link); });
}
BENCHMARK(BM_TrafficCyclePosix)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly()
    ->UseRealTime();
#endif

}  // namespace
}  // namespace corvandel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
