// Label overlap on the world data around EDDN: the stand-in simulator's traffic model with 150
// aircraft on the world airport file, polled through the loopback and drawn on the console's
// designed scope (799 x 459 pixels) at 40 NM. The counters give the overlapping label pairs at the
// usual places ("usual") and after label placement ("placed"), with today's label rule and with a
// label for every aircraft; the time is one traffic cycle with placement on.

#include "navdata/WorldFile.h"
#include "common/SimWorld.h"
#include "corvandel-sim/TSimulator.h"
#include "radar/TAirport.h"
#include "radar/TDisplayFrame.h"
#include "radar/TDisplaySettings.h"
#include "radar/TRadarScreen.h"
#include "common/TLinkPump.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLinkThread.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TSimEventLog.h"
#include "traffic/TATC.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <fstream>

namespace corvandel {
namespace {

const std::string& WorldPath() {
  static const std::string path = [] {
    const std::string file =
        (std::filesystem::temp_directory_path() / "corvandel-label-bench-world.xml").string();
    std::ofstream(file, std::ios::binary) << bench::ReadWorldFile();
    return file;
  }();
  return path;
}

void BM_LabelOverlapWorldEDDN(benchmark::State& state) {
  const bool labelAll = state.range(0) != 0;
  TSimWorld world;
  if (!bench::LoadWorld(state, WorldPath(), world)) return;
  const TSimAirport* eddn = world.FindAirport("EDDN");
  if (eddn == nullptr) {
    state.SkipWithError("EDDN is not in the world file");
    return;
  }
  TModuleEmulator emulator;
  TSimEventLog log(nullptr);
  TSimSettings simSettings;
  simSettings.Seed = 1;
  simSettings.AircraftCount = 150;
  TSimulator simulator(emulator, world, *eddn, simSettings, log);
  simulator.Start();
  TLoopbackTransport transport(emulator);
  TLinkPump pump;
  TLinkThread link(transport, pump.Poster());
  auto code = std::make_shared<std::uint32_t>(99);
  link.Submit([code](TFSUIPC& client) { *code = client.Open(0); });
  pump.Drain(link);
  if (*code != 0) {
    state.SkipWithError("open failed");
    return;
  }

  TDisplaySettings settings;
  TDisplayFrame frame(nullptr, &settings);
  frame.resize(801, 461);
  frame.FrameResize(nullptr);
  TRadarScreen screen(&settings);
  screen.SetDisplayFrame(&frame);
  TATC atc(&link, "no-such-ATC.txt");
  screen.SetATC(&atc);
  // One poll, answered and taken over.
  const auto poll = [&] {
    atc.Poll({});
    pump.Drain(link);
  };
  TAirport airport;
  airport.ICAO = "EDDN";
  airport.Latitude = eddn->Position.LatitudeDeg;
  airport.Longitude = eddn->Position.LongitudeDeg;
  screen.SetAirport(&airport);
  screen.SetRange(40);
  atc.SetAirport(&airport);
  atc.SetShowTaxi(true);
  settings.PlaceLabels = true;
  settings.LabelAllAircraft = labelAll;
  poll();
  for (auto _ : state) {
    simulator.Tick();
    poll();
    screen.ComposeLayers();
    screen.DrawTraffic();
  }
  int drawn = 0;
  for (const auto& aircraft : atc.GetAircraftList())
    drawn += atc.IsDrawn(*aircraft) ? 1 : 0;
  state.counters["drawn"] = drawn;
  state.counters["usual"] = atc.GetUsualOverlaps();
  state.counters["placed"] = atc.GetPlacedOverlaps();
}
BENCHMARK(BM_LabelOverlapWorldEDDN)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace corvandel
