// corvandel-relay: the network relay on the simulator's PC. Each request a console sends over TCP
// becomes one exchange with the simulator interface module through its window message and mapping;
// the log goes to standard output. Ends on Ctrl+C or when its console window closes.

#include <cstdio>
#include <ctime>
#include <string>

#include "corvandel-relay/RelayOptions.h"
#include "simlink/RelayKeyFile.h"
#include "simlink/TRelayServer.h"
#include "simlink/TWin32Transport.h"
#include "simlink/Win32Api.h"

namespace {

using namespace corvandel;

TRelayServer* RunningServer = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD) {
  if (RunningServer != nullptr) RunningServer->RequestStop();
  return TRUE;
}

void LogLine(const std::string& text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::printf("%s %s\n", stamp, text.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  TRelayOptions options;
  std::string error;
  if (!ParseRelayOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "corvandel-relay: %s\n", error.c_str());
    return 2;
  }
  if (options.Help) {
    std::fputs(RelayUsage().c_str(), stdout);
    return 0;
  }

  const std::string keyFile = options.KeyFile.empty() ? relay::DefaultKeyFile() : options.KeyFile;
  relay::TKey key{};
  bool created = false;
  if (!relay::LoadOrCreateKeyFile(keyFile, key, created, error)) {
    std::fprintf(stderr, "corvandel-relay: %s\n", error.c_str());
    return 1;
  }
  if (created) {
    LogLine("made a new key in " + keyFile +
            ": copy this file to the console's machine (~/.config/corvandel/relay.key, readable only by you)");
  }

  TWin32Transport transport;
  TTransportRelayModule module(transport);
  TRelayServer server(module, key, LogLine, options.Limits);
  key.fill(0);
  if (!server.Start(options.Address, options.Port, error)) {
    std::fprintf(stderr, "corvandel-relay: %s\n", error.c_str());
    return 1;
  }
  RunningServer = &server;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  LogLine("ready listen=" + options.Address + ":" + std::to_string(server.Port()) + " key=" + keyFile);
  server.Run();
  RunningServer = nullptr;
  server.Stop();
  LogLine("stopped");
  return 0;
}
