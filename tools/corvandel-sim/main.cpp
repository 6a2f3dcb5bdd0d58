// corvandel-sim: the stand-in simulator's program. The simulation itself is portable; this file is
// its POSIX main loop: the module server on the runtime directory's socket, a tick per second,
// operator commands from standard input, the event log on standard output, and a clean stop on
// SIGINT, SIGTERM or "quit".

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "corvandel-sim/SimAirportFile.h"
#include "corvandel-sim/SimOptions.h"
#include "corvandel-sim/TSimLineReader.h"
#include "corvandel-sim/TSimulator.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TSimEventLog.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TPosixModuleServer.h"

namespace {

using namespace corvandel;

TPosixModuleServer* RunningServer = nullptr;

void OnStopSignal(int) {
  if (RunningServer != nullptr) RunningServer->RequestStop();
}

int LocalSecondsOfDay() {
  const time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr) return 12 * 3600;
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

std::string KnownAirports(const TSimWorld& world) {
  std::string list;
  std::size_t shown = 0;
  for (const TSimAirport& airport : world.Airports) {
    if (shown++ == 12) {
      list += " ...";
      break;
    }
    list += ' ' + airport.ICAO;
  }
  return list.empty() ? " none" : list;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "corvandel-sim: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  TSimOptions options;
  std::string error;
  if (!ParseSimOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "corvandel-sim: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(SimUsage().c_str(), stdout);
    return 0;
  }

  TSimWorld world;
  if (!LoadSimWorld(options.DataFile, world, error)) return Fail(error);
  const TSimAirport* busy = world.FindAirport(options.Airport);
  if (busy == nullptr) {
    return Fail("airport " + options.Airport + " is not in " + options.DataFile + " (it has" +
                KnownAirports(world) + ")");
  }

  TModuleEmulator emulator;
  emulator.SetWindowClass(options.WindowClass);
  if (options.ModuleVersion) emulator.SetModuleVersion(*options.ModuleVersion);
  emulator.SetSimulatorVersionWord(fsuipc::kSimulatorSignature << 16 | options.SimulatorVersion);

  TSimEventLog log([](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  TSimSettings settings;
  settings.Seed = options.Seed ? *options.Seed : std::random_device{}();
  settings.AircraftCount = options.AircraftCount;
  settings.StartSecondsOfDay = options.StartSecondsOfDay ? *options.StartSecondsOfDay : LocalSecondsOfDay();
  TSimulator simulator(emulator, world, *busy, settings, log);
  simulator.Start();

  TPosixModuleServer server(emulator, options.SocketDir);
  if (!server.Start(error)) return Fail(error);
  RunningServer = &server;
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);

  char version[64];
  std::snprintf(version, sizeof version, " module=0x%08X simulator=0x%08X", emulator.GetModuleVersion(),
                emulator.GetSimulatorVersionWord());
  log.Event("ready", "socket=" + server.GetSocketPath() + " airport=" + busy->ICAO +
                         " aircraft=" + std::to_string(simulator.Model().Aircraft().size()) + " seed=" +
                         std::to_string(settings.Seed) + " window=" + options.WindowClass + version);
  simulator.LogRunwaysInUse();

  server.SetTick(1000, [&simulator] { simulator.Tick(); });
  TSimLineReader input(
      [&](std::string_view line) {
        if (!simulator.HandleInputLine(line)) server.RequestStop();
      },
      [&log] {
        log.Event("error", "text=line longer than " + std::to_string(TSimLineReader::kMaxLineLength) +
                               " characters, ignored");
      });
  server.WatchReadable(STDIN_FILENO, [&] {
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      input.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      // No more commands; the simulator keeps serving until it is stopped by a signal.
      input.Finish();
      server.Unwatch(STDIN_FILENO);
      log.Event("input-closed");
    }
  });

  while (server.RunOnce(-1))
    simulator.NoteClientCount(server.ClientCount());
  RunningServer = nullptr;
  server.Stop();
  log.Event("stopped");
  return 0;
}
