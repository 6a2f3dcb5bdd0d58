// The FlightGear bridge as a process (corvandel-fgbridge) against a FlightGear stand-in that answers
// as the real one does: once per frame at 10 frames per second, with the recorded replies of PHNL
// and 50 AI aircraft in its bulk read (the recorded 43 and 7 copies, one of which carries the time
// of the frame in its altitude). The console's side is the real link over the POSIX transport.
//
//   BM_FgBridgePoll       the console's traffic poll (384 reads in one exchange) through the bridge;
//                         goal: median Process at most 50 us
//   BM_FgBridgeTrafficAge how old the traffic is that the console reads, sampled every 100 ms for
//                         20 s; goal: at most 1.5 s behind FlightGear
//   BM_FgBridgeCpuMemory  the bridge process's CPU over 30 s while a console polls every 1.1 s, and
//                         its peak memory; goals: at most 5 % of one core, at most 50 MB

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TFgTestServer.h"
#include "common/TrafficTables.h"
#include "corvandel-fgbridge/FgReplies.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TPosixTransport.h"
#include "simlink/TrafficEntry.h"

extern char** environ;

namespace corvandel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrameMs = 100;
constexpr int kAircraft = 50;
constexpr double kAgeModuloMs = 90000.0;  // the marker's altitude stays a sound altitude
const char* const kMarker = "AGE1";
// The marker's altitude in the template, replaced per reply by the milliseconds of the frame.
const char* const kMarkerAltitude = "54321.123456";

std::string File(const std::string& name) {
  std::ifstream file(std::string(CORVANDEL_FG_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The recorded bulk read with 7 more aircraft: copies of the recorded HA023 (cruising far out) under
// new ids and callsigns, the first of them the marker.
std::string FiftyAircraft() {
  std::string models = File("ai-models-phnl.json");
  const std::size_t start = models.find("{\"path\":\"/ai/models/aircraft[11]\",\"name\":\"aircraft\",\"type\":\"-\",\"index\":11");
  std::size_t depth = 0;
  std::size_t end = start;
  for (; end < models.size(); ++end) {
    if (models[end] == '{') ++depth;
    if (models[end] == '}' && --depth == 0) break;
  }
  const std::string node = models.substr(start, end + 1 - start);
  std::string added;
  for (int i = 0; i < kAircraft - 43; ++i) {
    std::string copy = node;
    const auto replace = [&copy](const std::string& from, const std::string& to) {
      const std::size_t at = copy.find(from);
      if (at != std::string::npos) copy.replace(at, from.size(), to);
    };
    replace("\"index\":11", "\"index\":" + std::to_string(100 + i));
    replace("\"value\":19,\"type\":\"int\"", "\"value\":" + std::to_string(1000 + i) + ",\"type\":\"int\"");
    replace("\"value\":\"HA023\"", "\"value\":\"" + (i == 0 ? std::string(kMarker) : "CVB" + std::to_string(i)) + "\"");
    if (i == 0) {
      // The altitude's whole number becomes the placeholder.
      const std::string name = "\"name\":\"altitude-ft\",\"value\":";
      const std::size_t value = copy.find(name) + name.size();
      copy.replace(value, copy.find(',', value) - value, kMarkerAltitude);
    }
    added += "," + copy;
  }
  const std::size_t last = models.rfind(']');
  models.insert(last, added);
  return models;
}

// FlightGear's stand-in and the bridge process, shared by the benchmarks.
class TBridgeRun {
 public:
  TBridgeRun() {
    const std::pair<TFgRequest, const char*> files[] = {
        {TFgRequest::Position, "position.json"},     {TFgRequest::NoseGear, "gear-wow.json"},
        {TFgRequest::LeftGear, "gear1-wow.json"},    {TFgRequest::RightGear, "gear2-wow.json"},
        {TFgRequest::Com1, "comm-frequencies.json"}, {TFgRequest::Callsign, "callsign.json"},
        {TFgRequest::Time, "time.json"},             {TFgRequest::Environment, "environment.json"},
        {TFgRequest::Metar, "metar.json"},
    };
    for (const auto& [request, file] : files)
      Server.SetRoute(FgRequestPath(request), File(file));
    for (const char* airport : {"PHNL", "PHOG", "PHKO", "PHLI", "PHTO"})
      Server.SetRoute(std::string("/navdb?q=airport&id=") + airport, File(std::string("navdb-") + airport + ".json"));
    const std::string unknown = File("navdb-unknown.json");
    const std::string models = FiftyAircraft();
    const std::size_t marker = models.find(kMarkerAltitude);
    const std::string before = models.substr(0, marker);
    const std::string after = models.substr(marker + std::string(kMarkerAltitude).size());
    const Clock::time_point started = Started;
    Server.SetHandler([=](const TFgTestServer::TRequest& request) -> std::optional<TFgTestServer::TReply> {
      if (request.Path == FgRequestPath(TFgRequest::AiModels)) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        return TFgTestServer::TReply{200, before + std::to_string(std::fmod(ms, kAgeModuloMs)) + after};
      }
      if (request.Path.rfind("/navdb", 0) == 0) return TFgTestServer::TReply{200, unknown};
      return std::nullopt;
    });
    Server.SetFrameMs(kFrameMs);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> args = {CORVANDEL_FGBRIDGE_PROGRAM, "--flightgear", Server.Url(), "--socket-dir", Folder};
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&Pid, CORVANDEL_FGBRIDGE_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Out = out[0];
    // Up when the first read with the 50 aircraft is served.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Pid > 0 && Log.find("flightgear-up") == std::string::npos && Clock::now() < deadline) {
      pollfd entry{Out, POLLIN, 0};
      if (poll(&entry, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(Out, chunk, sizeof chunk);
      if (n > 0) Log.append(chunk, static_cast<std::size_t>(n));
    }
    // The log keeps flowing into the pipe: drain it in the background.
    Drain = std::thread([fd = Out] {
      char chunk[4096];
      while (read(fd, chunk, sizeof chunk) > 0) {
      }
    });
    Link = std::make_unique<TFSUIPC>(Transport);
  }

  ~TBridgeRun() {
    if (Link) Link->Close();
    Link.reset();
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
    }
    if (Drain.joinable()) Drain.join();
    if (Out >= 0) close(Out);
    std::filesystem::remove_all(Folder);
  }

  bool Ready() { return Pid > 0 && Log.find("flightgear-up") != std::string::npos && (Link->IsOpen() || Open()); }

  bool Open() { return Link->Open(0) == fsuipc::kCodeOk; }

  double MilliSecondsNow() const { return std::chrono::duration<double, std::milli>(Clock::now() - Started).count(); }

  // User and system CPU seconds of the bridge process so far.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; fields >> field; ++i) {
      if (i == 14) utime = std::stoll(field);
      if (i == 15) {
        stime = std::stoll(field);
        break;
      }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

  // Peak resident memory of the bridge process, MB.
  double PeakMegabytes() const {
    std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
  }

  static std::string NewFolder() {
    char pattern[] = "/tmp/corvandel-fgbench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "";
  }

  TFgTestServer Server;
  std::string Folder = NewFolder();
  Clock::time_point Started = Clock::now();
  pid_t Pid = -1;
  int Out = -1;
  std::string Log;
  std::thread Drain;
  TPosixTransport Transport{Folder};
  std::unique_ptr<TFSUIPC> Link;
};

TBridgeRun& Run() {
  static TBridgeRun run;
  return run;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void BM_FgBridgePoll(benchmark::State& state) {
  TBridgeRun& run = Run();
  if (!run.Ready()) {
    state.SkipWithError("the bridge did not come up");
    return;
  }
  TrafficBuffers buffers;
  std::vector<double> us;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    if (!PollTables(*run.Link, buffers)) {
      state.SkipWithError("Process failed");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    benchmark::DoNotOptimize(buffers);
  }
  int listed = 0;
  for (const auto& entry : buffers.Entries)
    listed += entry[0] | entry[1] | entry[2] | entry[3] ? 1 : 0;
  state.counters["median_us"] = Percentile(us, 0.5);
  state.counters["p99_us"] = Percentile(us, 0.99);
  state.counters["aircraft"] = listed;
}
BENCHMARK(BM_FgBridgePoll)->UseRealTime()->MinTime(3.0);

void BM_FgBridgeTrafficAge(benchmark::State& state) {
  TBridgeRun& run = Run();
  if (!run.Ready()) {
    state.SkipWithError("the bridge did not come up");
    return;
  }
  TrafficBuffers buffers;
  std::vector<double> ages;
  for (auto _ : state) {
    for (int sample = 0; sample < 200; ++sample) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!PollTables(*run.Link, buffers)) {
        state.SkipWithError("Process failed");
        return;
      }
      const double now = std::fmod(run.MilliSecondsNow(), kAgeModuloMs);
      for (const auto& bytes : buffers.Entries) {
        TrafficEntry entry;
        std::copy(bytes.begin(), bytes.end(), entry.Bytes.begin());
        if (entry.Id() == 0 || entry.ATCId() != kMarker) continue;
        double age = now - entry.Altitude();
        if (age < 0) age += kAgeModuloMs;
        ages.push_back(age);
      }
    }
  }
  state.counters["median_age_ms"] = Percentile(ages, 0.5);
  state.counters["p95_age_ms"] = Percentile(ages, 0.95);
  state.counters["max_age_ms"] = Percentile(ages, 1.0);
  state.counters["samples"] = static_cast<double>(ages.size());
}
BENCHMARK(BM_FgBridgeTrafficAge)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_FgBridgeCpuMemory(benchmark::State& state) {
  TBridgeRun& run = Run();
  if (!run.Ready()) {
    state.SkipWithError("the bridge did not come up");
    return;
  }
  TrafficBuffers buffers;
  double cpu = 0.0;
  for (auto _ : state) {
    const double cpuStart = run.CpuSeconds();
    const Clock::time_point start = Clock::now();
    // The console's rhythm: one poll every eleventh tick of 100 ms.
    while (Clock::now() - start < std::chrono::seconds(30)) {
      PollTables(*run.Link, buffers);
      std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    cpu = (run.CpuSeconds() - cpuStart) / wall * 100.0;
  }
  state.counters["cpu_percent"] = cpu;
  state.counters["peak_mb"] = run.PeakMegabytes();
}
BENCHMARK(BM_FgBridgeCpuMemory)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace corvandel

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
