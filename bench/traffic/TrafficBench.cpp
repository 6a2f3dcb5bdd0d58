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
#include "traffic/TFlightLists.h"
#include "traffic/TLabelPlacer.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <optional>
#include <tuple>
#include <random>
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

// The same cycle with every display option on: runways with the extended centreline of runway 28L
// in use, a label for every aircraft, trails, speed vectors and label placement, and the flight
// lists of the centre airport rebuilt after the poll. Goal: median at most 3 ms.
void BM_TrafficCycleAllOptions(benchmark::State& state) {
  TModuleEmulator emulator;
  FillSimulator(emulator);
  TLoopbackTransport transport(emulator);
  TScope scope(transport);
  if (!scope.Opened) {
    state.SkipWithError("open failed");
    return;
  }
  for (const auto& [name, direction, east] : {std::tuple{"10L", 100, -0.03}, std::tuple{"28R", 280, 0.03},
                                              std::tuple{"10R", 100, -0.03}, std::tuple{"28L", 280, 0.03}}) {
    auto runway = std::make_unique<TRunway>();
    runway->Name = name;
    runway->Latitude = kCentreLatitude;
    runway->Longitude = kCentreLongitude + east;
    runway->Direction = direction;
    runway->Length = 9000;
    runway->Width = 150;
    scope.Airport.Runways.push_back(std::move(runway));
  }
  scope.Settings.ShowRunways = true;
  scope.Settings.LabelAllAircraft = true;
  scope.Settings.ShowTrails = true;
  scope.Settings.ShowSpeedVectors = true;
  scope.Settings.PlaceLabels = true;
  scope.Screen.RebuildStaticLayer();
  // Polls a simulated second apart, so that every record has its trail.
  double now = 46000.0;
  scope.ATC.SetClock([&now] { return now; });
  TFlightLists lists;
  for (int warm = 0; warm < 6; ++warm) {
    scope.Poll();
    now += 1.0 / 86400.0;
  }
  for (auto _ : state) {
    scope.Poll();
    now += 1.0 / 86400.0;
    lists.Update(scope.ATC.GetAircraftList(), &scope.Airport, scope.ATC.GetClosedRunway(),
                 scope.ATC.GetClosedDesignator());
    scope.Screen.ComposeLayers();
    scope.Screen.DrawTraffic();
    scope.Screen.Present();
  }
  state.counters["overlaps_usual"] = scope.ATC.GetUsualOverlaps();
  state.counters["overlaps_placed"] = scope.ATC.GetPlacedOverlaps();
}
BENCHMARK(BM_TrafficCycleAllOptions)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly();

// Label placement alone: 192 labels on 1920 x 1080, crowded in the middle third, each poll moving
// every dot by a pixel. Goal: median at most 2 ms per poll.
void BM_LabelPlacement192(benchmark::State& state) {
  std::mt19937 random(192);
  std::uniform_int_distribution<int> x(640, 1280);
  std::uniform_int_distribution<int> y(360, 720);
  std::vector<TLabelRequest> requests;
  for (int key = 1; key <= 192; ++key)
    requests.push_back({key, x(random), y(random), 44, 23});
  TLabelPlacer placer;
  std::vector<TLabelPlacement> placements;
  int step = 0;
  for (auto _ : state) {
    for (TLabelRequest& request : requests)
      request.DotX += (step % 2 == 0) ? 1 : -1;
    ++step;
    placer.Place(requests, 1920, 1080, placements);
    benchmark::DoNotOptimize(placements.data());
  }
  std::vector<TLabelRect> usual;
  std::vector<TLabelRect> placed;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    usual.push_back(TLabelPlacer::UsualBox(requests[i]));
    placed.push_back(placements[i].Box);
  }
  state.counters["overlaps_usual"] = TLabelPlacer::CountOverlappingPairs(usual);
  state.counters["overlaps_placed"] = TLabelPlacer::CountOverlappingPairs(placed);
}
BENCHMARK(BM_LabelPlacement192)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly();

// The flight lists' update for 192 records: 96 departures of the centre airport over four runways
// and 96 arrivals. Goal: median at most 1 ms per poll.
void BM_FlightListsUpdate(benchmark::State& state) {
  TAirport airport;
  airport.ICAO = "EDDN";
  airport.Latitude = kCentreLatitude;
  airport.Longitude = kCentreLongitude;
  std::vector<std::unique_ptr<TAircraft>> records;
  for (int n = 0; n < 192; ++n) {
    auto aircraft = std::make_unique<TAircraft>();
    aircraft->Key = 1000 + n;
    aircraft->ATCId = "DLH" + std::to_string(100 + n);
    const bool departure = n < 96;
    aircraft->Departure = departure ? "EDDN" : "EDDF";
    aircraft->Destination = departure ? "EDDF" : "EDDN";
    aircraft->State = static_cast<std::uint8_t>(departure ? trafficstate::kParked + n % 10 : trafficstate::kClimb + n % 7);
    aircraft->RunwayNumber = static_cast<std::uint8_t>(n % 2 == 0 ? 10 : 28);
    aircraft->RunwayDesignator = static_cast<std::uint8_t>(1 + n % 4 / 2);
    aircraft->TrackLatitude = kCentreLatitude - 0.5 + n / 192.0;
    aircraft->TrackLongitude = kCentreLongitude + 0.3 - n / 320.0;
    aircraft->TrackAltitude = 1000 + 200 * n;
    records.push_back(std::move(aircraft));
  }
  TFlightLists lists;
  for (auto _ : state) {
    lists.Update(records, &airport, 28, wire::kDesignatorLeft);
    benchmark::DoNotOptimize(lists.Arrivals().data());
  }
  state.counters["departures"] = static_cast<double>(lists.Departures().size());
  state.counters["arrivals"] = static_cast<double>(lists.Arrivals().size());
}
BENCHMARK(BM_FlightListsUpdate)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly();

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
