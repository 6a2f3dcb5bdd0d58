// A module server process for the cross-process tests: serves a module emulator over the POSIX
// transport until SIGTERM. Prints "ready" on standard output once it listens.
//   simlink_test_server --dir DIR [--class UIPCMAIN] [--module-version N] [--expect-uid N] [--pattern]

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "simlink/TModuleEmulator.h"
#include "simlink/TPosixModuleServer.h"

namespace {

corvandel::TPosixModuleServer* Server = nullptr;

void OnSignal(int) {
  if (Server != nullptr) Server->RequestStop();
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  corvandel::TModuleEmulator emulator;
  long expectUid = -1;
  bool pattern = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (arg == "--pattern") {
      pattern = true;
    } else if (value == nullptr) {
      std::fprintf(stderr, "missing value for %s\n", arg.c_str());
      return 2;
    } else if (arg == "--dir") {
      dir = value;
      ++i;
    } else if (arg == "--class") {
      emulator.SetWindowClass(value);
      ++i;
    } else if (arg == "--module-version") {
      emulator.SetModuleVersion(static_cast<std::uint32_t>(std::strtoul(value, nullptr, 0)));
      ++i;
    } else if (arg == "--expect-uid") {
      expectUid = std::strtol(value, nullptr, 0);
      ++i;
    } else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  if (pattern) {
    // Every byte from 0xD000 on tells its own offset: (offset * 7 + 3) & 0xFF.
    for (std::uint32_t offset = 0xD000; offset < 0x10000; ++offset) {
      emulator.Set<std::uint8_t>(offset, static_cast<std::uint8_t>(offset * 7 + 3));
    }
  }

  corvandel::TPosixModuleServer server(emulator, dir);
  if (expectUid >= 0) server.SetExpectedPeerUidForTesting(static_cast<uid_t>(expectUid));
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "simlink_test_server: %s\n", error.c_str());
    return 1;
  }
  Server = &server;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  std::printf("ready %s\n", server.GetSocketPath().c_str());
  std::fflush(stdout);
  server.Run();
  Server = nullptr;
  server.Stop();
  return 0;
}
