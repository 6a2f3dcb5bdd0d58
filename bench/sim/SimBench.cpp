// The console's traffic poll against the stand-in simulator: one exchange is the table batch of
// 384 reads (ground entry and supplement of each of the 96 slots, then the airborne ones), 17,664
// bytes of the request block, sent through the POSIX transport to corvandel-sim's module server,
// which runs on a thread of its own with the real traffic model (150 or 190 aircraft) ticking once a
// second. Goal: at least 10,000 exchanges per second on one core.
//
// "OneCore" pins client and server to the same processor, so that the figure is what one core does
// for both sides; server_us is the server thread's processor time per exchange (1e6 / server_us is
// what the server alone could answer on one core).

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>

#include "common/SimWorld.h"
#include "common/TrafficTables.h"
#include "simlink/TSimEventLog.h"
#include "corvandel-sim/TSimulator.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TPosixModuleServer.h"
#include "simlink/TPosixTransport.h"

namespace corvandel {
namespace {

double ThreadCpuSeconds(pthread_t thread) {
  clockid_t clock;
  timespec now{};
  if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &now) != 0) return 0.0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void TrafficPoll(benchmark::State& state, bool oneCore) {
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  if (oneCore) {
    // The server thread inherits this thread's processor set.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
  }

  TSimWorld world;
  if (!bench::LoadWorld(state, CORVANDEL_SAMPLE_AIRPORTS, world)) return;
  TModuleEmulator emulator;
  TSimEventLog log(nullptr);
  TSimSettings settings;
  settings.Seed = 1;
  settings.AircraftCount = static_cast<int>(state.range(0));
  TSimulator simulator(emulator, world, *world.FindAirport("EDDN"), settings, log);
  simulator.Start();

  char pattern[] = "/tmp/sim-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  TPosixModuleServer server(emulator, dir);
  std::string error;
  if (!server.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  server.SetTick(1000, [&simulator] { simulator.Tick(); });
  std::thread thread([&server] { server.Run(); });
  {
    TPosixTransport transport(dir);
    TFSUIPC link(transport);
    TrafficBuffers buffers;
    if (link.Open(0) != fsuipc::kCodeOk) {
      state.SkipWithError("open failed");
    } else {
      const double serverStart = ThreadCpuSeconds(thread.native_handle());
      for (auto _ : state) {
        if (!PollTables(link, buffers)) {
          state.SkipWithError("Process failed");
          break;
        }
        benchmark::DoNotOptimize(buffers);
      }
      const double serverSeconds = ThreadCpuSeconds(thread.native_handle()) - serverStart;
      state.counters["server_us"] =
          benchmark::Counter(serverSeconds * 1e6 /
                             static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
      state.counters["aircraft"] = static_cast<double>(simulator.Model().Aircraft().size());
    }
    link.Close();
  }
  server.RequestStop();
  thread.join();
  server.Stop();
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * 17664);
  sched_setaffinity(0, sizeof before, &before);
}

void BM_SimTrafficPollOneCore(benchmark::State& state) {
  TrafficPoll(state, true);
}
BENCHMARK(BM_SimTrafficPollOneCore)->Arg(150)->Arg(190)->UseRealTime()->MinTime(2.0);

void BM_SimTrafficPoll(benchmark::State& state) {
  TrafficPoll(state, false);
}
BENCHMARK(BM_SimTrafficPoll)->Arg(150)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
