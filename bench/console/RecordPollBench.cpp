// The console's cost of recording a poll on the user-interface thread: the traffic controller
// polls the stand-in simulator's 150 aircraft over the in-process transport, then the recorder
// takes what the poll left in the controller (the one call the console makes per poll) and hands
// it to the ring's thread. Goal: at most 0.5 ms per poll (Time). writer_ms is what the recorder's
// own thread then spends on it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "common/TLinkPump.h"
#include "console/TConsoleRecorder.h"
#include "corvandel-sim/SimAirportFile.h"
#include "corvandel-sim/TSimulator.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLinkThread.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TSimEventLog.h"
#include "traffic/TATC.h"

namespace corvandel {
namespace {

using Clock = std::chrono::steady_clock;

void ConsoleRecordPoll(benchmark::State& state) {
  char pattern[] = "/tmp/corvandel-console-record-bench-XXXXXX";
  const std::string folder = mkdtemp(pattern) != nullptr ? pattern : "";
  TSimWorld world;
  std::string error;
  if (folder.empty() || !LoadSimWorld(CORVANDEL_SAMPLE_DIR "/Airport.xml", world, error))
    return state.SkipWithError("no sample airports");
  TSimSettings settings;
  settings.Seed = 19;
  settings.AircraftCount = 150;
  settings.StartSecondsOfDay = 9 * 3600;
  TModuleEmulator emulator;
  TSimEventLog log{[](const std::string&) {}};
  TSimulator simulator(emulator, world, *world.FindAirport("EDDN"), settings, log);
  simulator.Start();
  TLoopbackTransport transport{emulator};
  TLinkPump pump;
  TLinkThread link{transport, pump.Poster()};
  auto code = std::make_shared<std::uint32_t>(fsuipc::kCodeOk + 1);
  link.Submit([code](TFSUIPC& client) { *code = client.Open(0); });
  pump.Drain(link);
  if (*code != fsuipc::kCodeOk) return state.SkipWithError("no link");
  TATC atc(&link, folder + "/no-ATC.txt");
  double writerSeconds = 0.0;
  std::size_t listed = 0;
  {
    TConsoleRecorder recorder(folder);
    for (auto _ : state) {
      simulator.Tick();
      atc.Poll({});
      pump.Drain(link);
      const auto start = Clock::now();
      recorder.PollApplied(atc);
      const auto handed = Clock::now();
      state.SetIterationTime(std::chrono::duration<double>(handed - start).count());
      recorder.Flush();
      writerSeconds += std::chrono::duration<double>(Clock::now() - handed).count();
    }
    for (int slot = 0; slot < TATC::kSlotCount; ++slot)
      listed += atc.GetSlot(slot).Id() != 0 ? 1 : 0;
  }
  std::filesystem::remove_all(folder);
  state.counters["aircraft"] = static_cast<double>(listed);
  state.counters["writer_ms"] = writerSeconds * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(ConsoleRecordPoll)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
