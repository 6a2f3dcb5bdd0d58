// One Process of the traffic poll's table batch (384 reads, 17,664 bytes) through the network relay:
//   TcpToSimulator   the console's TCP transport to corvandel-sim's relay listener on this machine
//                    (TCP, the key-checked frames, the listener's POSIX exchange with the simulation).
//                    Goal: median at most 150 us.
//   TcpToRelayUnderWine   the same to corvandel-relay.exe under Wine, which runs the Win32 exchange
//                    (window message and mapping) with the Windows module program under Wine; to be
//                    read beside the bare Win32 exchange under Wine (bench/win32, win32_exchange_bench).
// Both start the real programs; the Wine one prepares a Wine setting of its own (scripts/wine.sh).

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/ChildProcess.h"
#include "common/TrafficTables.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/RelayKeyFile.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TTcpTransport.h"

namespace corvandel {
namespace {

// A private folder, removed afterwards.
struct TFolder {
  TFolder() {
    char pattern[] = "/tmp/corvandel-relay-bench-XXXXXX";
    Path = mkdtemp(pattern) != nullptr ? pattern : "";
  }
  ~TFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string Path;
};

// Opens the link through the relay at `port` with the key in `keyFile` and polls while the state runs;
// server_us is the serving process's processor time per exchange.
void PollThroughRelay(benchmark::State& state, std::uint16_t port, const std::string& keyFile,
                      const TChildProcess& server) {
  relay::TKey key{};
  std::string error;
  if (port == 0 || !relay::LoadKeyFile(keyFile, key, error)) {
    state.SkipWithError(port == 0 ? "no relay port" : error.c_str());
    return;
  }
  TTcpTransport transport("127.0.0.1", port, key);
  TFSUIPC link(transport);
  if (link.Open(0) != fsuipc::kCodeOk) {
    state.SkipWithError(("open failed: " + transport.LastProblem()).c_str());
    return;
  }
  TrafficBuffers buffers;
  const double serverStart = server.CpuSeconds();
  for (auto _ : state) {
    if (!PollTables(link, buffers)) {
      state.SkipWithError(("Process failed: " + transport.LastProblem()).c_str());
      break;
    }
    benchmark::DoNotOptimize(buffers);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 17664);
  state.counters["server_us"] =
      (server.CpuSeconds() - serverStart) * 1e6 / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  link.Close();
}

void BM_TrafficBatchTcpToSimulator(benchmark::State& state) {
  TFolder folder;
  chmod(folder.Path.c_str(), 0700);
  const std::string keyFile = folder.Path + "/relay.key";
  TChildProcess simulator;
  if (!simulator.Start({CORVANDEL_SIM_PROGRAM, "--socket-dir", folder.Path, "--data", CORVANDEL_SAMPLE_AIRPORTS,
                        "--seed", "1", "--listen", "127.0.0.1:0", "--key-file", keyFile},
                       " ready ")) {
    state.SkipWithError("corvandel-sim did not start");
    return;
  }
  PollThroughRelay(state, static_cast<std::uint16_t>(simulator.ReadyNumber(" relay=127.0.0.1:")), keyFile, simulator);
}
BENCHMARK(BM_TrafficBatchTcpToSimulator)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime();

#ifdef CORVANDEL_WINE_SCRIPT
void BM_TrafficBatchTcpToRelayUnderWine(benchmark::State& state) {
  TFolder folder;
  const std::string wine = folder.Path + "/wine";
  if (!TChildProcess::Run({CORVANDEL_WINE_SCRIPT, "start", wine})) {
    state.SkipWithError("no Wine setting");
    return;
  }
  const std::string keyFile = folder.Path + "/relay.key";
  {
    TChildProcess module;
    TChildProcess relay;
    if (!module.Start({CORVANDEL_WINE_SCRIPT, "run", wine, CORVANDEL_WINDOWS_BIN "/win32_module_emulator.exe",
                       "--pattern"},
                      "ready") ||
        !relay.Start({CORVANDEL_WINE_SCRIPT, "run", wine, CORVANDEL_WINDOWS_BIN "/corvandel-relay.exe", "--listen",
                      "127.0.0.1:0", "--key-file", "Z:" + keyFile},
                     " ready ")) {
      state.SkipWithError("the module or the relay did not start under Wine");
    } else {
      // The console's machine keeps its copy of the key to its user.
      chmod(keyFile.c_str(), 0600);
      PollThroughRelay(state, static_cast<std::uint16_t>(relay.ReadyNumber("listen=127.0.0.1:")), keyFile, relay);
    }
  }
  TChildProcess::Run({CORVANDEL_WINE_SCRIPT, "stop", wine});
}
BENCHMARK(BM_TrafficBatchTcpToRelayUnderWine)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
#endif

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
