// LoadFromStream of the world-scale airport file (about 10 MB, some 200,000 elements) side by side
// with pugixml parsing the same bytes. pugixml refuses tag names that begin with a digit (runway
// designators), so it parses a copy in which such names get an "R" in front (see WorldXml.h); it is
// told the bytes are UTF-8 (they are plain ASCII) so that neither parser converts a character set.
// Destroying the trees is not timed; BM_*LoadAndFree time it as well.

#include <benchmark/benchmark.h>

#include <chrono>
#include <istream>
#include <memory>
#include <pugixml.hpp>
#include <streambuf>
#include <string>

#include "WorldXml.h"
#include "xml/TXMLObject.h"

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

std::unique_ptr<pugi::xml_document> LoadPugixml() {
  auto doc = std::make_unique<pugi::xml_document>();
  const pugi::xml_parse_result result = doc->load_buffer(WorldForPugixml().data(), WorldForPugixml().size(),
                                                         pugi::parse_default, pugi::encoding_utf8);
  if (!result) doc.reset();
  return doc;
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

// Both loads in turn in every iteration; the counters give each one's mean time and the ratio.
void BM_SideBySide(benchmark::State& state) {
  if (!CheckData(state)) return;
  using Clock = std::chrono::steady_clock;
  double oursMs = 0.0;
  double pugixmlMs = 0.0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    std::unique_ptr<TXMLObject> ours = LoadOurs();
    const auto t1 = Clock::now();
    std::unique_ptr<pugi::xml_document> theirs = LoadPugixml();
    const auto t2 = Clock::now();
    oursMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    pugixmlMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    state.PauseTiming();
    ours.reset();
    theirs.reset();
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursMs / n;
  state.counters["pugixml_ms"] = pugixmlMs / n;
  state.counters["ratio"] = oursMs / pugixmlMs;
}

BENCHMARK(BM_LoadFromStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlLoadBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromStreamLoadAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlLoadAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
