// One exchange of the traffic poll's table batch: 384 reads (ground entry and supplement for each of
// the 96 slots, then the airborne ones), 17,664 bytes of the request block, queued and processed.
// Goals: median at most 10 us through the loopback, at most 50 us through the POSIX transport.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/TrafficTables.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"

#if CORVANDEL_SIMLINK_POSIX
#include <unistd.h>

#include <filesystem>

#include "simlink/TPosixModuleServer.h"
#include "simlink/TPosixTransport.h"
#endif

namespace corvandel {
namespace {

void FillTables(TModuleEmulator& emulator) {
  for (std::uint32_t offset = 0xD000; offset < 0x10000; ++offset) {
    emulator.Set<std::uint8_t>(offset, static_cast<std::uint8_t>(offset * 7 + 3));
  }
}

void Run(benchmark::State& state, TFSUIPC& link) {
  TrafficBuffers buffers;
  for (auto _ : state) {
    if (!PollTables(link, buffers)) {
      state.SkipWithError("Process failed");
      break;
    }
    benchmark::DoNotOptimize(buffers);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 17664);
}

void BM_TrafficBatchLoopback(benchmark::State& state) {
  TModuleEmulator emulator;
  FillTables(emulator);
  TLoopbackTransport transport(emulator);
  TFSUIPC link(transport);
  if (link.Open(0) != fsuipc::kCodeOk) {
    state.SkipWithError("open failed");
    return;
  }
  Run(state, link);
}
BENCHMARK(BM_TrafficBatchLoopback)->Repetitions(10)->ReportAggregatesOnly(true);

#if CORVANDEL_SIMLINK_POSIX
// The module server runs on a thread of its own, as it would in its own process.
void BM_TrafficBatchPosix(benchmark::State& state) {
  char pattern[] = "/tmp/simlink-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  TModuleEmulator emulator;
  FillTables(emulator);
  TPosixModuleServer server(emulator, dir);
  std::string error;
  if (!server.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::thread thread([&server] { server.Run(); });
  {
    TPosixTransport transport(dir);
    TFSUIPC link(transport);
    if (link.Open(0) != fsuipc::kCodeOk) {
      state.SkipWithError("open failed");
    } else {
      Run(state, link);
    }
    link.Close();
  }
  server.RequestStop();
  thread.join();
  server.Stop();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TrafficBatchPosix)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
#endif

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
