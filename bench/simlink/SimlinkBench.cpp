// One exchange of the traffic poll's table batch: 384 reads (ground entry and supplement for each of
// the 96 slots, then the airborne ones), 17,664 bytes of the request block, queued and processed.
// Goals: median at most 10 us through the loopback, at most 50 us through the POSIX transport.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/TrafficTables.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"

#if CORVANDEL_SIMLINK_POSIX
#include "common/PosixModuleRun.h"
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
void BM_TrafficBatchPosix(benchmark::State& state) {
  TModuleEmulator emulator;
  FillTables(emulator);
  RunAgainstPosixModule(state, emulator, [&state](TFSUIPC& link) { Run(state, link); });
}
BENCHMARK(BM_TrafficBatchPosix)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();
#endif

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
