#include "navdata/TAirportFile.h"
#include "navdata/WorldFile.h"
#include "radar/TAirport.h"
#include "radar/TDisplayFrame.h"
#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"
#include "radar/TTrafficSource.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace corvandel {
namespace {

// The airports of the world file, and the one with the most symbols on its static layer (runways
// are not drawn).
struct TWorld {
  TWorld() {
    TAirportFile file;
    file.Parse(bench::ReadWorldFile());
    file.BuildAirports(Airports);
    std::size_t most = 0;
    for (const auto& airport : Airports) {
      const std::size_t objects =
          airport->VORs.size() + airport->DMEs.size() + airport->NDBs.size() + airport->Intersections.size();
      if (objects > most) {
        most = objects;
        Busiest = airport.get();
      }
    }
  }
  std::vector<std::unique_ptr<TAirport>> Airports;
  TAirport* Busiest = nullptr;
};

TWorld& World() {
  static TWorld world;
  return world;
}

// A traffic controller with no traffic.
class TNoTraffic : public TTrafficSource {
 public:
  void Poll(std::function<void()> polled) override {
    if (polled) polled();
  }
  std::int32_t GetRefreshRate() override { return 10; }
  void Draw(TRadarScreen* screen) override { TFSObject::Draw(screen); }
};

// A 1920 x 1080 drawing area centred on the busiest airport, every ring shown, range 100 NM so that
// every beacon of its one-degree box is on the layer.
struct TScope {
  TScope() : Frame(nullptr, &Settings), Screen(&Settings) {
    Settings.RangeColor = 0x00FFFF;
    Frame.resize(1922, 1082);
    Frame.FrameResize(nullptr);
    Screen.SetDisplayFrame(&Frame);
    Screen.SetATC(&Traffic);
    for (int ring : {5, 10, 20, 50, 100, 200})
      Screen.ShowRangeRing(ring);
    Screen.SetRange(100);
    Screen.SetAirport(World().Busiest);
  }
  TDisplaySettings Settings;
  TDisplayFrame Frame;
  TRadarScreen Screen;
  TNoTraffic Traffic;
};

void BM_RebuildStaticLayer_Busiest(benchmark::State& state) {
  TScope scope;
  for (auto _ : state)
    scope.Screen.RebuildStaticLayer();
  const TAirport& airport = *World().Busiest;
  state.SetLabel(airport.ICAO);
  state.counters["beacons"] =
      static_cast<double>(airport.VORs.size() + airport.DMEs.size() + airport.NDBs.size());
  state.counters["intersections"] = static_cast<double>(airport.Intersections.size());
}
BENCHMARK(BM_RebuildStaticLayer_Busiest)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// One timer tick while disconnected: the picture is presented, nothing polled.
void BM_RefreshTick_Disconnected(benchmark::State& state) {
  TScope scope;
  for (auto _ : state)
    scope.Screen.Refresh();
}
BENCHMARK(BM_RefreshTick_Disconnected)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The same with the paint box on the (offscreen) screen: each tick also lets the window system
// repaint the presented picture.
void BM_RefreshTick_DisconnectedWithRepaint(benchmark::State& state) {
  TScope scope;
  scope.Frame.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    scope.Screen.Refresh();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_RefreshTick_DisconnectedWithRepaint)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// Eleven ticks while connected: ten that only present and one traffic cycle without traffic
// (compose, draw nothing, present). Reported per tick.
void BM_RefreshTick_ConnectedNoTraffic(benchmark::State& state) {
  TScope scope;
  scope.Screen.SetConnected(true);
  for (auto _ : state) {
    for (int tick = 0; tick < 11; ++tick)
      scope.Screen.Refresh();
  }
  state.SetItemsProcessed(state.iterations() * 11);
}
BENCHMARK(BM_RefreshTick_ConnectedNoTraffic)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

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
