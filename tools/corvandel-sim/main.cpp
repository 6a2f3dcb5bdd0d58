// corvandel-sim: the stand-in simulator's program. The simulation and the replay of a recording are
// portable; this file is their POSIX main loop: the module server on the runtime directory's socket
// (and, with --listen, the network relay's listener beside it), the simulator's tick per second or the
// replay's timing, operator commands from standard input, the event log on standard output, and a
// clean stop on SIGINT, SIGTERM or "quit".

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "corvandel-sim/SimAirportFile.h"
#include "corvandel-sim/ReplayLoop.h"
#include "corvandel-sim/SimOptions.h"
#include "corvandel-sim/TReplay.h"
#include "corvandel-sim/TSimLineReader.h"
#include "corvandel-sim/TSimulator.h"
#include "record/TRecordingReader.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/RelayKeyFile.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TPosixModuleServer.h"
#include "simlink/TPosixRelayListener.h"
#include "simlink/TSimEventLog.h"

namespace {

using namespace corvandel;

// Set by HandleSignals and cleared before the server goes out of scope, so the signal handler can
// only reach a live server.
TPosixModuleServer* RunningServer = nullptr;

void OnStopSignal(int) {
  // The handler does nothing but ask the server to stop. It skips that when a signal comes before
  // HandleSignals or after the pointer is cleared.
  if (RunningServer != nullptr) RunningServer->RequestStop();
}

int LocalSecondsOfDay() {
  const time_t now = time(nullptr);
  struct tm local {};
  // When localtime_r fails, the clock starts at noon (43200 seconds) instead of at the local time.
  if (localtime_r(&now, &local) == nullptr) return 12 * 3600;
  // Seconds since local midnight: for example, 14:05:30 gives 14*3600 + 5*60 + 30 = 50730.
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string KnownAirports(const TSimWorld& world) {
  std::string list;
  std::size_t shown = 0;
  for (const TSimAirport& airport : world.Airports) {
    // Lists at most 12 codes. Reaching the thirteenth airport appends " ..." and stops.
    if (shown++ == 12) {
      list += " ...";
      break;
    }
    list += ' ' + airport.ICAO;
  }
  // Each code carries its own leading space, so the result reads well after "(it has". An empty
  // world gives " none".
  return list.empty() ? " none" : list;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "corvandel-sim: %s\n", message.c_str());
  return 1;
}

void SetUpEmulator(TModuleEmulator& emulator, const TSimOptions& options) {
  emulator.SetWindowClass(options.WindowClass);
  if (options.ModuleVersion) emulator.SetModuleVersion(*options.ModuleVersion);
  // The signature fills the high 16 bits and the option's version the low 16. The shift binds
  // tighter than |, so the version is not shifted.
  emulator.SetSimulatorVersionWord(fsuipc::kSimulatorSignature << 16 | options.SimulatorVersion);
}

std::string VersionFields(const TModuleEmulator& emulator) {
  // The longest result is " module=0x" plus eight hex digits and " simulator=0x" plus eight more,
  // about 40 characters, well within 64.
  char version[64];
  std::snprintf(version, sizeof version, " module=0x%08X simulator=0x%08X", emulator.GetModuleVersion(),
                emulator.GetSimulatorVersionWord());
  return version;
}

// Stops the server on SIGINT and SIGTERM; a client that goes away does not kill the program.
void HandleSignals(TPosixModuleServer& server) {
  RunningServer = &server;
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  // With SIGPIPE ignored, writing to a client that has gone away returns an error instead of
  // ending the process.
  signal(SIGPIPE, SIG_IGN);
}

// Hands each line of standard input to `onLine`; the server stops when it returns false.
class TStandardInput {
 public:
  TStandardInput(TPosixModuleServer& server, TSimEventLog& log, std::function<bool(std::string_view)> onLine)
      : Server(server),
        Reader(
            [this, onLine = std::move(onLine)](std::string_view line) {
              if (!onLine(line)) Server.RequestStop();
            },
            [&log] {
              // A line longer than the reader's limit is reported as an error event and dropped.
              // The reader keeps running.
              log.Event("error", "text=line longer than " + std::to_string(TSimLineReader::kMaxLineLength) +
                                     " characters, ignored");
            }) {
    server.WatchReadable(STDIN_FILENO, [this, &log] {
      char buffer[4096];
      // A read interrupted by a signal or finding no data (EINTR, EAGAIN) is left alone. The next
      // readiness call tries again.
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        Reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // No more commands; the program keeps serving until it is stopped by a signal.
        Reader.Finish();
        // Unwatching stops end of input from waking the loop again on every pass.
        Server.Unwatch(STDIN_FILENO);
        log.Event("input-closed");
      }
    });
  }

 private:
  TPosixModuleServer& Server;
  TSimLineReader Reader;
};

TSimEventLog StandardOutputLog() {
  // Each event is flushed at once, so a program reading the pipe sees it without waiting for a
  // buffer to fill.
  return TSimEventLog([](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
}

// Consoles on other machines: the network relay's listener beside the module server (--listen).
struct TRelayService {
  std::unique_ptr<TPosixRelayListener> Listener;
  std::string AddressField;    // " relay=HOST:PORT" for the ready line; empty without --listen
  std::string CreatedKeyFile;  // a key file made by this start; empty when it existed

  bool Start(const TSimOptions& options, TPosixModuleServer& server, TModuleEmulator& emulator,
             TSimEventLog& log, std::string& error) {
    // Without --listen nothing starts, and AddressField stays empty, so the ready line has no
    // relay field.
    if (options.Listen.empty()) return true;
    std::string host;
    std::uint16_t port = 0;
    if (!relay::ParseHostPort(options.Listen, host, port, error)) {
      error = "--listen " + error;
      return false;
    }
    // An empty --key-file option means the relay's default key file path.
    const std::string keyFile = options.KeyFile.empty() ? relay::DefaultKeyFile() : options.KeyFile;
    relay::TKey key{};
    bool created = false;
    if (!relay::LoadOrCreateKeyFile(keyFile, key, created, error)) return false;
    // The path of a newly created key file is kept, so LogCreatedKey can report it after the ready
    // line.
    if (created) CreatedKeyFile = keyFile;
    Listener = std::make_unique<TPosixRelayListener>(server, emulator, key, [&log](const std::string& line) {
      log.Event("relay", "text=" + TSimEventLog::Escape(line));
    });
    // Zeroes this function's key array once the listener has been constructed with it.
    key.fill(0);
    if (!Listener->Start(host, port, error)) return false;
    // An IPv6 host is bracketed, so "::1" on port 4000 gives " relay=[::1]:4000". The port comes
    // from the listener, not from the parsed text.
    AddressField = " relay=" + (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
                   std::to_string(Listener->Port());
    return true;
  }

  void LogCreatedKey(TSimEventLog& log) const {
    if (!CreatedKeyFile.empty()) log.Event("relay-key", "created=" + CreatedKeyFile);
  }

  void Stop() {
    // Does nothing when no listener was made.
    if (Listener) Listener->Stop();
  }
};

int Simulate(const TSimOptions& options) {
  std::string error;
  TSimWorld world;
  if (!LoadSimWorld(options.DataFile, world, error)) return Fail(error);
  const TSimAirport* busy = world.FindAirport(options.Airport);
  if (busy == nullptr) {
    return Fail("airport " + options.Airport + " is not in " + options.DataFile + " (it has" +
                KnownAirports(world) + ")");
  }

  TModuleEmulator emulator;
  SetUpEmulator(emulator, options);
  TSimEventLog log = StandardOutputLog();
  TSimSettings settings;
  // A seed is drawn when none is given. The seed is printed in the ready line, so the same run can
  // be asked for again.
  settings.Seed = options.Seed ? *options.Seed : std::random_device{}();
  settings.AircraftCount = options.AircraftCount;
  settings.StartSecondsOfDay = options.StartSecondsOfDay ? *options.StartSecondsOfDay : LocalSecondsOfDay();
  TSimulator simulator(emulator, world, *busy, settings, log);
  // Started before the server exists, so the ready line can already report how many aircraft the
  // model holds.
  simulator.Start();

  TPosixModuleServer server(emulator, options.SocketDir);
  if (!server.Start(error)) return Fail(error);
  // Signal handling is installed only once the server exists, because the handler needs it.
  HandleSignals(server);
  TRelayService relay;
  if (!relay.Start(options, server, emulator, log, error)) return Fail(error);
  log.Event("ready", "socket=" + server.GetSocketPath() + " airport=" + busy->ICAO +
                         " aircraft=" + std::to_string(simulator.Model().Aircraft().size()) +
                         " seed=" + std::to_string(settings.Seed) + " window=" + options.WindowClass +
                         VersionFields(emulator) + relay.AddressField);
  relay.LogCreatedKey(log);
  simulator.LogRunwaysInUse();

  // The simulator advances once every 1000 ms of the server's timer.
  server.SetTick(1000, [&simulator] { simulator.Tick(); });
  TStandardInput input(server, log,
                       [&simulator](std::string_view line) { return simulator.HandleInputLine(line); });
  // RunOnce(-1) waits with no timeout for the next event and returns false once a stop is
  // requested. After each pass the simulator learns the current client count.
  while (server.RunOnce(-1))
    simulator.NoteClientCount(server.ClientCount());
  // Cleared before the relay and server stop, so a late signal does not reach a server that is
  // shutting down.
  RunningServer = nullptr;
  // The relay listener was built on this server, so it is stopped before the server.
  relay.Stop();
  server.Stop();
  log.Event("stopped");
  return 0;
}

int Replay(const TSimOptions& options) {
  std::string error;
  TRecordingReader recording;
  // A recording that cannot be opened ends the program with status 1 before anything is served.
  if (!recording.Open(options.ReplayFile, error)) return Fail(error);

  TModuleEmulator emulator;
  SetUpEmulator(emulator, options);
  TSimEventLog log = StandardOutputLog();
  TReplaySettings settings;
  settings.Speed = options.ReplaySpeed;
  settings.FromSecondsOfDay = options.ReplayFromSecondsOfDay;
  TReplay replay(emulator, recording, settings, log);
  // The first poll is served before any client can connect.
  if (!replay.Start(SteadyMs(), error)) return Fail(options.ReplayFile + ": " + error);

  TPosixModuleServer server(emulator, options.SocketDir);
  if (!server.Start(error)) return Fail(error);
  HandleSignals(server);
  TRelayService relay;
  if (!relay.Start(options, server, emulator, log, error)) return Fail(error);
  char speed[32];
  // %g keeps the speed short: 2 prints as "2", and 0.5 as "0.5".
  std::snprintf(speed, sizeof speed, "%g", options.ReplaySpeed);
  log.Event("ready", "socket=" + server.GetSocketPath() +
                         " replay=" + TSimEventLog::Escape(options.ReplayFile) +
                         " polls=" + std::to_string(replay.PollsToPlay()) +
                         " from=" + TSimEventLog::ClockText(replay.FirstSecondsOfDay()) +
                         " to=" + TSimEventLog::ClockText(replay.LastSecondsOfDay()) + " speed=" + speed +
                         " window=" + options.WindowClass + VersionFields(emulator) +
                         relay.AddressField);
  relay.LogCreatedKey(log);

  TStandardInput input(server, log,
                       [&replay](std::string_view line) { return replay.HandleInputLine(line, SteadyMs()); });
  int status = 0;
  // The loop reads time through SteadyMs. A failure is written both to the event log and to
  // standard error, and the exit status becomes 1.
  if (!RunReplayLoop(server, replay, SteadyMs, error)) {
    log.Event("error", "text=" + TSimEventLog::Escape(error));
    Fail(error);
    status = 1;
  }
  RunningServer = nullptr;
  relay.Stop();
  server.Stop();
  log.Event("stopped");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  TSimOptions options;
  std::string error;
  // Bad options exit with 2, which keeps them apart from run failures, which exit with 1.
  if (!ParseSimOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "corvandel-sim: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(SimUsage().c_str(), stdout);
    return 0;
  }
  // Giving a replay file chooses replay mode; otherwise the simulation runs.
  return options.ReplayFile.empty() ? Simulate(options) : Replay(options);
}
