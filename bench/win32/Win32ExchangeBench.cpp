// The bare Win32 exchange between two Windows processes: the client over the Win32 transport and the
// module program's window (window message, global atom, page-file mapping, SendMessageTimeout).
// Under Wine here, to be read beside the same batch through the relay (bench/simlink/RelayBench.cpp).
//   scripts/wine.sh start /tmp/w && scripts/wine.sh run /tmp/w build/release/windows/bin/win32_exchange_bench.exe
// Prints, per batch, the median, the 10th and 90th percentile and the mean of one Process over
// repeated runs: "Version" is the 8-byte read of the version words (the smallest exchange), "Traffic"
// the traffic poll's table batch (384 reads, 17,664 bytes).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "Win32TestSupport.h"
#include "common/TrafficTables.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TWin32Transport.h"
#include "simlink/Win32Api.h"

namespace {

using namespace corvandel;

double NowUs() {
  static const double frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return static_cast<double>(value.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1e6 / frequency;
}

template <typename TBatch>
bool Measure(const char* name, int runs, TBatch batch) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs + runs / 10; ++i) {
    const double start = NowUs();
    if (!batch()) {
      std::printf("%s: Process failed\n", name);
      return false;
    }
    if (i >= runs / 10) times.push_back(NowUs() - start);  // the first tenth warms up
  }
  std::sort(times.begin(), times.end());
  const double mean = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
  std::printf("BM_Win32Exchange%-8s runs=%zu median=%.1f us p10=%.1f us p90=%.1f us mean=%.1f us\n", name,
              times.size(), times[times.size() / 2], times[times.size() / 10], times[times.size() * 9 / 10], mean);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 1000;
  win32test::TModuleProcess module;
  if (!module.Start({"--pattern"})) {
    std::printf("the module program did not start\n");
    return 1;
  }
  TWin32Transport transport;
  TFSUIPC link(transport);
  if (link.Open(0) != fsuipc::kCodeOk) {
    std::printf("open failed\n");
    return 1;
  }
  std::uint32_t versions[2] = {};
  const bool ok = Measure("Version", runs,
                          [&] {
                            link.Read(fsoffset::kModuleVersion, 4, &versions[0]);
                            link.Read(fsoffset::kSimulatorVersion, 4, &versions[1]);
                            return link.Process();
                          }) &&
                  Measure("Traffic", runs, [&, buffers = TrafficBuffers{}]() mutable { return PollTables(link, buffers); });
  link.Close();
  module.Stop();
  return ok ? 0 : 1;
}
