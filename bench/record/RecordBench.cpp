// Recording and playing back a session with 150 aircraft, the traffic of the stand-in simulator
// around EDDN read through the real client as the console reads it.
//
// Goals:
// - RecordPoll: handing one poll to the recorder costs at most 0.5 ms on the calling thread (the
//   console's user-interface thread); the writing happens on the recorder's thread (writer_ms says
//   what one poll costs there).
// - HourOfRecording: an hour at one poll a second takes at most 30 MB (file_mb); the ring of the
//   last hour stays that size however long it runs (ring_mb after 70 minutes).
// - ReplayAtSpeed10: the replay over the POSIX transport at speed 10, with a client polling the
//   traffic tables all the time: each recorded second reaches the client within 10 ms of its time
//   (lag_max_ms, lag_p99_ms, lag_mean_ms; missed counts recorded seconds never seen).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvandel-sim/ReplayLoop.h"
#include "corvandel-sim/SimAirportFile.h"
#include "corvandel-sim/TReplay.h"
#include "corvandel-sim/TSimulator.h"
#include "record/TLinkSampler.h"
#include "record/TRecordingReader.h"
#include "record/TRecordingWriter.h"
#include "record/TSessionRecorder.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TPosixModuleServer.h"
#include "simlink/TPosixTransport.h"

namespace corvandel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A temporary folder of our own, mode 0700, removed at the end.
struct TBenchFolder {
  TBenchFolder() {
    char pattern[] = "/tmp/corvandel-record-bench-XXXXXX";
    Path = mkdtemp(pattern) != nullptr ? pattern : "";
  }
  ~TBenchFolder() {
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
  std::string File(const char* name) const { return Path + "/" + name; }
  std::string Path;
};

// The stand-in simulator with 150 aircraft, read through the client over the in-process transport.
class TLiveTraffic {
 public:
  TLiveTraffic() {
    std::string error;
    Loaded = LoadSimWorld(CORVANDEL_SAMPLE_AIRPORTS, World, error);
    if (!Loaded) return;
    TSimSettings settings;
    settings.Seed = 19;
    settings.AircraftCount = 150;
    settings.StartSecondsOfDay = 9 * 3600;
    Simulator = std::make_unique<TSimulator>(Emulator, World, *World.FindAirport("EDDN"), settings, Log);
    Simulator->Start();
    Loaded = Link.Open(0) == fsuipc::kCodeOk;
  }
  bool Ok() const { return Loaded; }

  // The next second's poll.
  TRecordedPoll Next() {
    Simulator->Tick();
    TRecordedPoll poll;
    Sampler.Sample(poll);
    return poll;
  }

 private:
  TSimWorld World;
  TModuleEmulator Emulator;
  TSimEventLog Log{[](const std::string&) {}};
  std::unique_ptr<TSimulator> Simulator;
  TLoopbackTransport Transport{Emulator};
  TFSUIPC Link{Transport};
  TLinkSampler Sampler{Link, "EDDN"};
  bool Loaded = false;
};

std::size_t Listed(const TRecordedPoll& poll) {
  std::size_t count = 0;
  for (const TTrafficTable* table : {&poll.World.Ground, &poll.World.Airborne}) {
    for (const TTrafficListing& listing : *table)
      count += listing.Entry.Id != 0 ? 1 : 0;
  }
  return count;
}

void RecordPoll(benchmark::State& state) {
  TLiveTraffic traffic;
  TBenchFolder folder;
  if (!traffic.Ok()) return state.SkipWithError("no sample airports");
  std::vector<TRecordedPoll> polls;
  for (int i = 0; i < 60; ++i)
    polls.push_back(traffic.Next());
  TRecordingOptions options;
  options.Path = folder.File("last-hour.sqlite");
  options.RingSeconds = 3600;
  TSessionRecorder recorder(options, [&state](const std::string& message) { state.SkipWithError(message.c_str()); });
  double writerSeconds = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    const TRecordedPoll& poll = polls[i++ % polls.size()];
    // What the console's step does: a copy of the poll's results handed over.
    const auto start = Clock::now();
    recorder.RecordPoll(poll);
    const auto handed = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(handed - start).count());
    recorder.Flush();
    writerSeconds += std::chrono::duration<double>(Clock::now() - handed).count();
  }
  state.counters["aircraft"] = static_cast<double>(Listed(polls.front()));
  state.counters["writer_ms"] = writerSeconds * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(RecordPoll)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

void HourOfRecording(benchmark::State& state) {
  TLiveTraffic traffic;
  if (!traffic.Ok()) return state.SkipWithError("no sample airports");
  for (auto _ : state) {
    TBenchFolder folder;
    TRecordingWriter writer;
    TRecordingOptions options;
    options.Path = folder.File("last-hour.sqlite");
    options.RingSeconds = 3600;
    std::string error;
    std::int64_t now = 1'700'000'000'000;
    if (!writer.Open(options, now, error)) return state.SkipWithError(error.c_str());
    std::size_t rows = 0;
    double fileMb = 0.0;
    for (int second = 1; second <= 70 * 60; ++second) {
      TRecordedPoll poll = traffic.Next();
      poll.TimeMs = now += 1000;
      rows += Listed(poll);
      if (!writer.WritePoll(poll, error)) return state.SkipWithError(error.c_str());
      if (second == 3600) {
        writer.Close();
        fileMb = static_cast<double>(fs::file_size(options.Path)) / 1e6;
        state.counters["file_mb"] = fileMb;
        state.counters["bytes_per_aircraft"] = fileMb * 1e6 / static_cast<double>(rows);
        if (!writer.Open(options, now, error)) return state.SkipWithError(error.c_str());
      }
    }
    writer.Close();
    state.counters["ring_mb"] = static_cast<double>(fs::file_size(options.Path)) / 1e6;
    state.counters["aircraft"] = static_cast<double>(rows) / (70 * 60);
  }
}
BENCHMARK(HourOfRecording)->Unit(benchmark::kSecond)->Iterations(1);

// Reading one poll of 150 aircraft back for playback (the replay reads each ahead of its time).
void ReadPoll(benchmark::State& state) {
  TLiveTraffic traffic;
  TBenchFolder folder;
  if (!traffic.Ok()) return state.SkipWithError("no sample airports");
  TRecordingWriter writer;
  TRecordingOptions options;
  options.Path = folder.File("session.sqlite");
  std::string error;
  if (!writer.Open(options, 0, error)) return state.SkipWithError(error.c_str());
  for (int i = 0; i < 300; ++i) {
    TRecordedPoll poll = traffic.Next();
    poll.TimeMs = 1'700'000'000'000 + i * 1000LL;
    if (!writer.WritePoll(poll, error)) return state.SkipWithError(error.c_str());
  }
  writer.Close();
  TRecordingReader reader;
  if (!reader.Open(options.Path, error)) return state.SkipWithError(error.c_str());
  TRecordedPoll poll;
  std::size_t i = 0;
  for (auto _ : state) {
    if (!reader.ReadPoll(i++ % reader.Polls().size(), poll, error)) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(poll);
  }
}
BENCHMARK(ReadPoll)->Unit(benchmark::kMicrosecond);

// The client's poll: the time of day and the console's table batch.
int ReadSecondOfDay(TFSUIPC& link, std::vector<std::uint8_t>& tables) {
  std::uint8_t time[3] = {};
  link.Read(fsoffset::kLocalHour, 1, &time[0]);
  link.Read(fsoffset::kLocalMinute, 1, &time[1]);
  link.Read(fsoffset::kLocalSecond, 1, &time[2]);
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    std::uint8_t* at = tables.data() + static_cast<std::size_t>(i) * 120;
    link.Read(fsoffset::GroundTrafficEntry(i), 40, at);
    link.Read(fsoffset::GroundTrafficSupplement(i), 20, at + 40);
    link.Read(fsoffset::AirborneTrafficEntry(i), 40, at + 60);
    link.Read(fsoffset::AirborneTrafficSupplement(i), 20, at + 100);
  }
  if (!link.Process()) return -1;
  return time[0] * 3600 + time[1] * 60 + time[2];
}

void ReplayAtSpeed10(benchmark::State& state) {
  constexpr int kPolls = 150;
  constexpr double kSpeed = 10.0;
  TLiveTraffic traffic;
  TBenchFolder folder;
  if (!traffic.Ok()) return state.SkipWithError("no sample airports");
  {
    TRecordingWriter writer;
    TRecordingOptions options;
    options.Path = folder.File("session.sqlite");
    std::string error;
    if (!writer.Open(options, 0, error)) return state.SkipWithError(error.c_str());
    for (int i = 0; i < kPolls; ++i) {
      TRecordedPoll poll = traffic.Next();
      poll.TimeMs = 1'700'000'000'000 + i * 1000LL;
      if (!writer.WritePoll(poll, error)) return state.SkipWithError(error.c_str());
    }
  }
  std::vector<double> lags;
  int missed = 0;
  for (auto _ : state) {
    TRecordingReader reader;
    std::string error;
    if (!reader.Open(folder.File("session.sqlite"), error)) return state.SkipWithError(error.c_str());
    TModuleEmulator emulator;
    TSimEventLog log([](const std::string&) {});
    TReplaySettings settings;
    settings.Speed = kSpeed;
    TReplay replay(emulator, reader, settings, log);
    TPosixModuleServer server(emulator, folder.Path);
    if (!server.Start(error)) return state.SkipWithError(error.c_str());
    const auto clockMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    };
    const std::int64_t startMs = clockMs();
    if (!replay.Start(startMs, error)) return state.SkipWithError(error.c_str());
    std::thread loop([&] { RunReplayLoop(server, replay, clockMs, error); });

    TPosixTransport transport(folder.Path);
    TFSUIPC link(transport);
    std::vector<std::uint8_t> tables(96 * 120);
    std::vector<bool> seen(kPolls, false);
    const int firstSecond = reader.Polls().front().SecondsOfDay;
    if (link.Open(0) == fsuipc::kCodeOk) {
      const auto deadline = Clock::now() + std::chrono::seconds(30);
      int seenCount = 0;
      while (seenCount < kPolls - 1 && Clock::now() < deadline) {
        const int second = ReadSecondOfDay(link, tables);
        const auto at = Clock::now();
        // Which recorded poll this is, by its simulator second.
        const int index = ((second - firstSecond) % 86400 + 86400) % 86400;
        if (second < 0 || index >= kPolls || seen[static_cast<std::size_t>(index)]) continue;
        seen[static_cast<std::size_t>(index)] = true;
        ++seenCount;
        if (index == 0) continue;  // served before the client came
        const double dueMs = static_cast<double>(startMs) + (reader.Polls()[static_cast<std::size_t>(index)].TimeMs -
                                                             reader.Polls().front().TimeMs) / kSpeed;
        const double atMs = std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
        lags.push_back(atMs - dueMs);
      }
      link.Close();
    }
    for (int i = 1; i < kPolls; ++i)
      missed += seen[static_cast<std::size_t>(i)] ? 0 : 1;
    server.RequestStop();
    loop.join();
    server.Stop();
  }
  std::sort(lags.begin(), lags.end());
  if (lags.empty()) return state.SkipWithError("the client saw no poll");
  double sum = 0.0;
  for (double lag : lags)
    sum += lag;
  state.counters["lag_max_ms"] = lags.back();
  state.counters["lag_p99_ms"] = lags[lags.size() * 99 / 100];
  state.counters["lag_mean_ms"] = sum / static_cast<double>(lags.size());
  state.counters["missed"] = missed;
}
BENCHMARK(ReplayAtSpeed10)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
}  // namespace corvandel

BENCHMARK_MAIN();
