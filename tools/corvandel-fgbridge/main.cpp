// corvandel-fgbridge: the FlightGear bridge's program. The bridge itself is portable; this file is
// its POSIX main loop: the module server on the runtime directory's socket, the reader's thread
// waking the loop through a pipe when a read arrived, a tick for the data's age, the event log on
// standard output, and a clean stop on SIGINT or SIGTERM.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <string>

#include "corvandel-fgbridge/FgBridgeOptions.h"
#include "corvandel-fgbridge/TFgBridge.h"
#include "corvandel-fgbridge/TFgInbox.h"
#include "corvandel-fgbridge/TFgReader.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TPosixModuleServer.h"
#include "simlink/TSimEventLog.h"

namespace {

using namespace corvandel;

TPosixModuleServer* RunningServer = nullptr;

void OnStopSignal(int) {
  if (RunningServer != nullptr) RunningServer->RequestStop();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "corvandel-fgbridge: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  TFgBridgeOptions options;
  std::string error;
  if (!ParseFgBridgeOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "corvandel-fgbridge: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(FgBridgeUsage().c_str(), stdout);
    return 0;
  }
  // Qt Network needs an application object; its event loop runs on the reader's thread only.
  int qtArgc = 1;
  QCoreApplication application(qtArgc, argv);

  TModuleEmulator emulator;
  emulator.SetWindowClass(options.WindowClass);
  if (options.ModuleVersion) emulator.SetModuleVersion(*options.ModuleVersion);
  emulator.SetSimulatorVersionWord(fsuipc::kSimulatorSignature << 16 | options.SimulatorVersion);

  TSimEventLog log([](const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });

  int wake[2] = {-1, -1};
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) return Fail("cannot create the wake-up pipe");
  TFgInbox inbox;
  inbox.SetNotify([fd = wake[1]] {
    const char byte = 1;
    if (write(fd, &byte, 1) < 0) {
      // The pipe is full: the loop has a wake-up pending already.
    }
  });
  TFgReader::TSettings settings;
  settings.BaseUrl = options.FlightGearUrl;
  settings.CycleMs = options.CycleMs;
  TFgReader reader(settings, inbox);
  TFgBridge bridge(emulator, log, reader);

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
  log.Event("ready", "socket=" + server.GetSocketPath() + " flightgear=" + options.FlightGearUrl +
                         " window=" + options.WindowClass + version);

  server.WatchReadable(wake[0], [&] {
    char drain[64];
    while (read(wake[0], drain, sizeof drain) > 0) {
    }
    bridge.Take(inbox.Take(), TFgBridge::TClock::now());
  });
  server.SetTick(250, [&bridge] { bridge.Tick(TFgBridge::TClock::now()); });
  reader.Start();

  while (server.RunOnce(-1))
    bridge.NoteClientCount(server.ClientCount());
  RunningServer = nullptr;
  reader.Stop();
  server.Stop();
  close(wake[0]);
  close(wake[1]);
  log.Event("stopped");
  return 0;
}
