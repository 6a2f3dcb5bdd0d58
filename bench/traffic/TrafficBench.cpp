// One traffic cycle with full tables (96 ground and 96 airborne aircraft, all labelled): the
// controller's poll through the link thread with its answers taken over on this thread, then
// composing the static layer onto the traffic image, drawing the traffic with labels and presenting
// the picture, on a 1920 x 1080 drawing area.
// Goals: median at most 2 ms through the loopback, at most 3 ms through the POSIX transport
// against a module server on a thread of its own.

#include "radar/TAirport.h"
#include "radar/TDisplayFrame.h"
#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"
#include "common/TLinkPump.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLinkThread.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TSimulatorModule.h"
#include "simlink/TrafficState.h"
#include "simlink/WireFormat.h"
#include "traffic/TATC.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>

#if CORVANDEL_SIMLINK_POSIX
#include "common/PosixModuleRun.h"
#endif

namespace corvandel {
namespace {

constexpr double kCentreLatitude = 49.5;
constexpr double kCentreLongitude = 11.0;

// A source for the module side that nothing asks anything of here.
class TQuietSource : public TModuleSource {
 public:
  void RemoveRequested(std::int32_t) override {}
  void TextShown(std::string_view, std::int16_t) override {}
  std::optional<wire::TWeatherReply> WeatherRequested(std::string_view) override { return std::nullopt; }
};

// 192 aircraft on a grid over the scope, all in a labelled state, with the own aircraft airborne.
void FillSimulator(TModuleEmulator& emulator) {
  TWorldSnapshot snapshot;
  for (int n = 0; n < 192; ++n) {
    TTrafficListing& listing = (n < 96 ? snapshot.Ground : snapshot.Airborne)[static_cast<std::size_t>(n % 96)];
    listing.Entry.Id = -(1000 + n);
    listing.Entry.LatitudeDeg = static_cast<float>(kCentreLatitude - 0.45 + 0.9 * (n / 16) / 12.0);
    listing.Entry.LongitudeDeg = static_cast<float>(kCentreLongitude - 1.4 + 2.8 * (n % 16) / 16.0);
    listing.Entry.AltitudeFt = static_cast<float>(2000 + 150 * n);
    listing.Entry.ATCId = "DLH" + std::to_string(100 + n);
    listing.Entry.State = static_cast<std::uint8_t>(trafficstate::kClimb + n % 4);
    listing.Entry.COM1 = 0x1825;
    listing.Supplement = {"EDDN", "EDDF", 28, wire::kDesignatorLeft};
  }
  snapshot.Own.LatitudeDeg = kCentreLatitude + 0.1;
  snapshot.Own.LongitudeDeg = kCentreLongitude + 0.1;
  snapshot.Own.AltitudeFt = 1500.0 * wire::kFeetPerMetre;
  snapshot.Own.OnGround = false;
  snapshot.Own.Airline = "Lufthansa";
  snapshot.Own.FlightNumber = "4711";
  TQuietSource source;
  TSimEventLog log(nullptr);
  TSimulatorModule(emulator, source, log).Publish(snapshot);
}

// A 1920 x 1080 scope at 50 NM around the centre airport with three rings, its static layer drawn,
// over the link thread with the link open.
struct TScope {
  explicit TScope(TFSUIPCTransport& transport)
      : Link(transport, Pump.Poster()), Frame(nullptr, &Settings), Screen(&Settings), ATC(&Link, "no-such-ATC.txt") {
    auto code = std::make_shared<std::uint32_t>(99);
    Link.Submit([code](TFSUIPC& client) { *code = client.Open(0); });
    Pump.Drain(Link);
    Opened = *code == 0;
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
  // One poll, its answers taken over.
  void Poll() {
    ATC.Poll({});
    Pump.Drain(Link);
  }

  TLinkPump Pump;
  TLinkThread Link;
  bool Opened = false;
  TDisplaySettings Settings;
  TDisplayFrame Frame;
  TRadarScreen Screen;
  TAirport Airport;
  TATC ATC;
};

void RunCycles(benchmark::State& state, TFSUIPCTransport& transport) {
  TScope scope(transport);
  scope.Poll();  // the records exist from here on; every cycle updates them
  if (!scope.Opened || scope.ATC.GetAircraftList().size() != 192) {
    state.SkipWithError("the tables were not read");
    return;
  }
  for (auto _ : state) {
    scope.Poll();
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
  RunCycles(state, transport);
}
BENCHMARK(BM_TrafficCycleLoopback)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly();

// The parts of one cycle on their own, through the loopback: the poll, and composing, drawing and
// presenting.
void BM_TrafficPollLoopback(benchmark::State& state) {
  TModuleEmulator emulator;
  FillSimulator(emulator);
  TLoopbackTransport transport(emulator);
  TScope scope(transport);
  for (auto _ : state)
    scope.Poll();
}
BENCHMARK(BM_TrafficPollLoopback)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_TrafficPictureOnly(benchmark::State& state) {
  TModuleEmulator emulator;
  FillSimulator(emulator);
  TLoopbackTransport transport(emulator);
  TScope scope(transport);
  scope.Poll();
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
  WithPosixModule(state, emulator, [&state](TFSUIPCTransport& transport) { RunCycles(state, transport); });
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
