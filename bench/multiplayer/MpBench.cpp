// The multiplayer station's figures:
//   BM_DecodePacked       FlightGear 2020.3's datagrams (captured, packed encoding), read for the
//                         station (position, transponder, chat); goal: at least 200,000 a second on
//                         one core (a busy event: 100 pilots at 10 Hz, 1,000 a second)
//   BM_DecodePackedList   the same keeping the whole property list
//   BM_DecodeOriginal     the original (v1) encoding of the same
//   BM_TakePosition       read and taken into the pilots' table, 100 pilots
//   BM_StationUnderLoad   the station's thread on loopback while the traffic generator sends 100
//                         pilots at 10 Hz for 20 s, the caller taking the published pilots every
//                         100 ms: the station's CPU (% of one core; the process's minus the sender's
//                         and the caller's threads) and the age of the pilots' positions when taken
//
//   build/release/bin/multiplayer_bench   (a Release build; figures on a busy machine are rough)

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "TMpTrafficGenerator.h"
#include "multiplayer/MpCodec.h"
#include "multiplayer/TMpPilotTable.h"
#include "multiplayer/TMpStationThread.h"

namespace {

using namespace corvandel::multiplayer;
using TBytes = std::vector<std::uint8_t>;

std::vector<TBytes> Read(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(CORVANDEL_MP_DATA) / folder))
    if (entry.path().extension() == ".bin") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<TBytes> datagrams;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    TBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TMpPositionMessage message;
    std::string reason;
    if (DecodeMpDatagram(bytes.data(), bytes.size(), message, reason)) datagrams.push_back(std::move(bytes));
  }
  return datagrams;
}

void Decode(benchmark::State& state, const std::vector<TBytes>& datagrams, bool keep) {
  TMpPositionMessage message;
  std::string reason;
  std::size_t i = 0;
  for (auto _ : state) {
    const TBytes& datagram = datagrams[i++ % datagrams.size()];
    benchmark::DoNotOptimize(DecodeMpDatagram(datagram.data(), datagram.size(), message, reason, keep));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DecodePacked(benchmark::State& state) {
  const std::vector<TBytes> datagrams = Read("squawk-7700");
  Decode(state, datagrams, false);
}
BENCHMARK(BM_DecodePacked);

void BM_DecodePackedList(benchmark::State& state) {
  const std::vector<TBytes> datagrams = Read("squawk-7700");
  Decode(state, datagrams, true);
}
BENCHMARK(BM_DecodePackedList);

void BM_DecodeOriginal(benchmark::State& state) {
  const std::vector<TBytes> datagrams = Read("original");
  Decode(state, datagrams, false);
}
BENCHMARK(BM_DecodeOriginal);

void BM_TakePosition(benchmark::State& state) {
  TMpTrafficGenerator generator({}, Read("squawk-7700"));
  std::vector<TBytes> datagrams(100);
  for (int i = 0; i < 100; ++i)
    generator.Datagram(i, 1.0, datagrams[static_cast<std::size_t>(i)]);
  TMpPilotTable pilots;
  TMpPositionMessage message;
  TMpChatLine line;
  std::string reason;
  auto now = TMpClock::now();
  std::size_t i = 0;
  for (auto _ : state) {
    TBytes& datagram = datagrams[i++ % datagrams.size()];
    DecodeMpDatagram(datagram.data(), datagram.size(), message, reason);
    message.TimeS += static_cast<double>(i);  // always newer
    now += std::chrono::milliseconds(1);
    benchmark::DoNotOptimize(pilots.Take(message, now, line));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TakePosition);

double ThreadCpuS() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return time.tv_sec + time.tv_nsec * 1e-9;
}

double ProcessCpuS() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return time.tv_sec + time.tv_nsec * 1e-9;
}

void BM_StationUnderLoad(benchmark::State& state) {
  constexpr int kPilots = 100;
  constexpr double kRateHz = 10.0;
  constexpr auto kRun = std::chrono::seconds(20);
  for (auto _ : state) {
    TMpStationSettings settings;
    settings.Callsign = "PHNL_TW";
    settings.LatitudeDeg = 21.318691;
    settings.LongitudeDeg = -157.922407;
    settings.ListenAddress = "127.0.0.1";
    settings.ListenPort = 0;
    settings.AnswerPilots = true;  // the presence goes back to the sender, as to FlightGear
    TMpStationThread station(settings, {});
    station.Start();
    TMpStationThread::TUpdate update;
    while (!update.Opened && update.Error.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      update = station.TakeUpdate();
    }
    if (!update.Opened) {
      state.SkipWithError(update.Error.c_str());
      return;
    }

    std::atomic<bool> stop{false};
    std::atomic<double> senderCpuS{0.0};
    std::atomic<std::uint64_t> sent{0};
    const std::uint16_t port = update.LocalPort;
    std::thread sender([&] {
      TMpTrafficGenerator generator({}, Read("squawk-7700"));
      TUdpSocket socket;
      std::string error;
      socket.Open("127.0.0.1", 0, error);
      const TUdpAddress to{0x7f000001, port};
      const auto step = std::chrono::duration<double>(1.0 / (kRateHz * kPilots));
      const auto start = std::chrono::steady_clock::now();
      TBytes datagram;
      std::uint8_t drain[2048];
      for (std::uint64_t n = 0; !stop; ++n) {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(step * double(n));
        std::this_thread::sleep_until(due);
        generator.Datagram(static_cast<int>(n % kPilots), std::chrono::duration<double>(due - start).count(), datagram);
        if (socket.SendTo(to, datagram.data(), datagram.size(), error)) ++sent;
        std::size_t size = 0;
        TUdpAddress from;
        while (socket.ReceiveFrom(drain, sizeof drain, size, from, error) == TUdpSocket::TReceived::Datagram) {
        }
      }
      senderCpuS = ThreadCpuS();
    });

    // The caller: takes the pilots every 100 ms and notes how old the positions are.
    const double callerStartS = ThreadCpuS();
    const double processStartS = ProcessCpuS();
    const auto start = std::chrono::steady_clock::now();
    double worstAgeS = 0.0;
    double sumAgeS = 0.0;
    std::uint64_t ages = 0;
    std::size_t pilotsSeen = 0;
    while (std::chrono::steady_clock::now() - start < kRun) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      update = station.TakeUpdate();
      const auto now = TMpClock::now();
      if (now - start < std::chrono::seconds(2)) continue;  // everyone heard once
      pilotsSeen = update.Pilots->size();
      for (const TMpPilot& pilot : *update.Pilots) {
        const double ageS = std::chrono::duration<double>(now - pilot.LastHeard).count();
        worstAgeS = std::max(worstAgeS, ageS);
        sumAgeS += ageS;
        ++ages;
      }
    }
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stop = true;
    sender.join();
    const double processS = ProcessCpuS() - processStartS;
    const double callerS = ThreadCpuS() - callerStartS;
    update = station.TakeUpdate();
    station.Stop();
    state.counters["station_cpu_pct"] = 100.0 * (processS - callerS - senderCpuS) / wallS;
    state.counters["sender_cpu_pct"] = 100.0 * senderCpuS / wallS;
    state.counters["pilots"] = static_cast<double>(pilotsSeen);
    state.counters["datagrams_per_s"] = static_cast<double>(sent) / wallS;
    state.counters["received"] = static_cast<double>(update.Stats.Received);
    state.counters["worst_age_ms"] = 1000.0 * worstAgeS;
    state.counters["mean_age_ms"] = ages > 0 ? 1000.0 * sumAgeS / static_cast<double>(ages) : 0.0;
  }
}
BENCHMARK(BM_StationUnderLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
