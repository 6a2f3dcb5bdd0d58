// The world-scale airport file (about 10 MB, some 200,000 elements) loaded by our reader side by
// side with pugixml: from a file as the programs load it (LoadFromFile against pugixml's load_file,
// BM_FileSideBySide), and from bytes already in memory (LoadFromStream against load_buffer, which
// copies them first). pugixml refuses tag names that begin with a digit (runway designators), so
// it gets a copy in which such names have an "R" in front (see WorldXml.h).
// pugixml is told the bytes are UTF-8 (they are plain ASCII) so that neither parser converts a
// character set; BM_PugixmlDeclaredEncoding shows its default, which honours the file's declared
// ISO-8859-1 and converts it to UTF-8. Destroying the trees is not timed; BM_*LoadAndFree time it.
//
// The C library is told to keep freed memory (mallopt) so that both parsers are timed on reused
// memory: in a virtual machine a fresh page can cost tens of microseconds, which would otherwise
// decide the figures (xml_peak_memory times one cold load in a fresh process).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <istream>
#include <memory>
#include <pugixml.hpp>
#include <streambuf>
#include <string>
#include <vector>

#include "WorldXml.h"
#include "xml/TXMLObject.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace corvandel {
namespace {

// A read-only stream over bytes in memory, so that the stream costs no copy of its own.
class TMemoryBuf : public std::streambuf {
 public:
  explicit TMemoryBuf(const std::string& text) {
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
  }
};

const std::string& World() {
  static const std::string text = bench::ReadWorldXml();
  return text;
}

const std::string& WorldForPugixml() {
  static const std::string text = bench::PugixmlCopy(World());
  return text;
}

std::unique_ptr<TXMLObject> LoadOurs() {
  TMemoryBuf buffer(World());
  std::istream stream(&buffer);
  auto doc = std::make_unique<TXMLObject>();
  doc->LoadFromStream(stream, static_cast<std::int64_t>(World().size()));
  return doc;
}

std::unique_ptr<pugi::xml_document> LoadPugixml(pugi::xml_encoding encoding = pugi::encoding_utf8) {
  auto doc = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result =
      doc->load_buffer(WorldForPugixml().data(), WorldForPugixml().size(), pugi::parse_default, encoding);
  if (!result) doc.reset();
  return doc;
}

// The world file unpacked to two temporary files, ours and pugixml's copy, removed at exit.
struct TWorldFiles {
  TWorldFiles() {
    const std::string stem = (std::filesystem::temp_directory_path() /
                              ("corvandel-bench-world-" + std::to_string(getpid()))).string();
    Ours = stem + ".xml";
    Pugixml = stem + "-pugixml.xml";
    Ok = bench::UnpackWorldXml(Ours, false) && bench::UnpackWorldXml(Pugixml, true);
  }
  ~TWorldFiles() {
    std::error_code ignored;
    std::filesystem::remove(Ours, ignored);
    std::filesystem::remove(Pugixml, ignored);
  }
  std::string Ours, Pugixml;
  bool Ok = false;
};

const TWorldFiles& WorldFiles() {
  static const TWorldFiles files;
  return files;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  double median = *middle;
  if (values.size() % 2 == 0) median = (median + *std::max_element(values.begin(), middle)) / 2.0;
  return median;
}

bool CheckData(benchmark::State& state) {
  if (World().empty()) {
    state.SkipWithError("cannot read world.xml.gz from the shared data folder");
    return false;
  }
  return true;
}

void BM_LoadFromStream(benchmark::State& state) {
  if (!CheckData(state)) return;
  for (auto _ : state) {
    std::unique_ptr<TXMLObject> doc = LoadOurs();
    if (doc->ErrorCode != 0 || doc->GetChildCount() != 4) state.SkipWithError("world.xml did not parse");
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(World().size()));
}

void BM_PugixmlLoadBuffer(benchmark::State& state) {
  if (!CheckData(state)) return;
  for (auto _ : state) {
    std::unique_ptr<pugi::xml_document> doc = LoadPugixml();
    if (!doc) state.SkipWithError("pugixml did not parse world.xml");
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(WorldForPugixml().size()));
}

void BM_PugixmlDeclaredEncoding(benchmark::State& state) {
  if (!CheckData(state)) return;
  for (auto _ : state) {
    std::unique_ptr<pugi::xml_document> doc = LoadPugixml(pugi::encoding_auto);
    if (!doc) state.SkipWithError("pugixml did not parse world.xml");
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(WorldForPugixml().size()));
}

void BM_LoadFromStreamLoadAndFree(benchmark::State& state) {
  if (!CheckData(state)) return;
  for (auto _ : state)
    benchmark::DoNotOptimize(LoadOurs());
}

void BM_PugixmlLoadAndFree(benchmark::State& state) {
  if (!CheckData(state)) return;
  for (auto _ : state)
    benchmark::DoNotOptimize(LoadPugixml());
}

// Both loads in turn in every iteration, timed in processor time (less disturbed by other work on
// the machine than wall time); the counters give each one's best and mean time and the ratios.
void BM_SideBySide(benchmark::State& state) {
  if (!CheckData(state)) return;
  const auto cpuMs = [] { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
  double oursSum = 0.0, pugixmlSum = 0.0;
  double oursBest = 1e300, pugixmlBest = 1e300;
  for (auto _ : state) {
    const double t0 = cpuMs();
    std::unique_ptr<TXMLObject> ours = LoadOurs();
    const double t1 = cpuMs();
    std::unique_ptr<pugi::xml_document> theirs = LoadPugixml();
    const double t2 = cpuMs();
    oursSum += t1 - t0;
    pugixmlSum += t2 - t1;
    oursBest = std::min(oursBest, t1 - t0);
    pugixmlBest = std::min(pugixmlBest, t2 - t1);
    state.PauseTiming();
    ours.reset();
    theirs.reset();
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursSum / n;
  state.counters["pugixml_ms"] = pugixmlSum / n;
  state.counters["ratio"] = oursSum / pugixmlSum;
  state.counters["ours_best_ms"] = oursBest;
  state.counters["pugixml_best_ms"] = pugixmlBest;
  state.counters["best_ratio"] = oursBest / pugixmlBest;
}

// Writes to every cache line of a buffer larger than the processor's caches, so that a load timed
// after it finds nothing of its own data or of the last load's in the caches, as in a program that
// loads the file once.
void FlushCaches() {
  static std::vector<unsigned char> scratch(256u << 20, 1);
  for (std::size_t i = 0; i < scratch.size(); i += 64)
    ++scratch[i];
  benchmark::DoNotOptimize(scratch.data());
}

// LoadFromFile and pugixml's load_file in turn in every iteration, the one that goes first changing
// each time. Each load starts with the caches flushed and its tree is destroyed right after it, so
// that neither load finds the other's memory in the caches; both are timed on memory the process
// already holds (see mallopt below). Timed in processor time (user and system: reading the file
// counts), which other work on the machine disturbs less than wall time; the counters give the
// median of each and the ratio of the medians, the median of the two loads' ratio within one
// iteration (paired_ratio, which shifts in the machine's load affect least), and the medians and
// their ratio in wall time.
void BM_FileSideBySide(benchmark::State& state) {
  const TWorldFiles& files = WorldFiles();
  if (!files.Ok) {
    state.SkipWithError("cannot unpack world.xml.gz from the shared data folder");
    return;
  }
  const auto cpuMs = [] { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; };
  const auto wallMs = [] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  std::vector<double> oursCpu, pugixmlCpu, oursWall, pugixmlWall, paired;
  bool oursFirst = true;
  const auto loadOurs = [&] {
    FlushCaches();
    const double cpu = cpuMs(), wall = wallMs();
    auto doc = std::make_unique<TXMLObject>();
    const bool read = static_cast<bool>(doc->LoadFromFile(files.Ours));
    oursCpu.push_back(cpuMs() - cpu);
    oursWall.push_back(wallMs() - wall);
    return read && doc->ErrorCode == 0 && doc->GetChildCount() == 4;
  };
  const auto loadPugixml = [&] {
    FlushCaches();
    const double cpu = cpuMs(), wall = wallMs();
    auto doc = std::make_unique<pugi::xml_document>();
    const bool read =
        static_cast<bool>(doc->load_file(files.Pugixml.c_str(), pugi::parse_default, pugi::encoding_utf8));
    pugixmlCpu.push_back(cpuMs() - cpu);
    pugixmlWall.push_back(wallMs() - wall);
    return read;
  };
  for (auto _ : state) {
    state.PauseTiming();
    const bool ok = oursFirst ? loadOurs() && loadPugixml() : loadPugixml() && loadOurs();
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("world.xml did not load");
      break;
    }
    oursFirst = !oursFirst;
    paired.push_back(oursCpu.back() / std::max(pugixmlCpu.back(), 1e-6));
  }
  state.counters["ours_ms"] = Median(oursCpu);
  state.counters["pugixml_ms"] = Median(pugixmlCpu);
  state.counters["ratio"] = Median(oursCpu) / Median(pugixmlCpu);
  state.counters["paired_ratio"] = Median(paired);
  state.counters["ours_wall_ms"] = Median(oursWall);
  state.counters["pugixml_wall_ms"] = Median(pugixmlWall);
  state.counters["wall_ratio"] = Median(oursWall) / Median(pugixmlWall);
}

BENCHMARK(BM_FileSideBySide)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_LoadFromStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlLoadBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlDeclaredEncoding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromStreamLoadAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlLoadAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace corvandel

int main(int argc, char** argv) {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
