// The whole world from Debian's FlightGear data: unpacking the three files alone and the import of
// every land airport, side by side (goal: the import in at most three times the unpacking). The
// counter "times_unpacking" is the import's time over the unpacking's, measured in this process.
// Needs flightgear-data-base; without it both report an error and measure nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "corvandel-import/TImporter.h"

namespace corvandel {
namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"Airports/apt.dat.gz", "Navaids/nav.dat.gz", "Navaids/fix.dat.gz"};

bool HaveData() {
  for (const char* file : kFiles)
    if (!fs::exists(fs::path(kDebianFlightGearFolder) / file)) return false;
  return true;
}

// Unpacks the three files into a reused buffer; returns the unpacked bytes.
std::uint64_t Unpack() {
  std::vector<char> buffer(1 << 20);
  std::uint64_t total = 0;
  for (const char* name : kFiles) {
    const std::string path = (fs::path(kDebianFlightGearFolder) / name).string();
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    gzbuffer(file, 1 << 18);
    int count = 0;
    while ((count = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
      total += static_cast<std::uint64_t>(count);
    gzclose(file);
  }
  return total;
}

double SecondsOf(std::uint64_t (*work)()) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(work());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Output() {
  return (fs::temp_directory_path() / ("corvandel-world-" + std::to_string(::getpid()) + ".xml")).string();
}

std::uint64_t ImportWorld() {
  TImportOptions options;
  options.World = true;
  options.Output = Output();
  const TImportReport report = RunImport(options, ResolveImportSources(options));
  return report.Bytes;
}

void BM_UnpackThreeFiles(benchmark::State& state) {
  if (!HaveData()) {
    state.SkipWithError("flightgear-data-base is not installed");
    return;
  }
  std::uint64_t bytes = 0;
  for (auto _ : state)
    bytes = Unpack();
  state.counters["unpacked_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_UnpackThreeFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_ImportWorld(benchmark::State& state) {
  if (!HaveData()) {
    state.SkipWithError("flightgear-data-base is not installed");
    return;
  }
  double importSeconds = 0;
  double unpackSeconds = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    unpackSeconds = SecondsOf(Unpack);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    bytes = ImportWorld();
    importSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::error_code error;
  fs::remove(Output(), error);
  state.counters["written_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["times_unpacking"] = importSeconds / unpackSeconds;
}
BENCHMARK(BM_ImportWorld)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
