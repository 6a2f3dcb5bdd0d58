#pragma once

// Runs a benchmark body against a module server on a thread of its own (as it would be in its own
// process), over the POSIX transport in a private temporary folder. POSIX builds only.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TPosixModuleServer.h"
#include "simlink/TPosixTransport.h"

namespace corvandel {

// The body gets the transport to the module, which serves until the body returns.
template <typename TBody>
void WithPosixModule(benchmark::State& state, TModuleEmulator& emulator, TBody body) {
  char pattern[] = "/tmp/corvandel-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = pattern;
  TPosixModuleServer server(emulator, dir);
  std::string error;
  if (!server.Start(error)) {
    state.SkipWithError(error.c_str());
    std::filesystem::remove_all(dir);
    return;
  }
  std::thread thread([&server] { server.Run(); });
  {
    TPosixTransport transport(dir);
    body(transport);
  }
  server.RequestStop();
  thread.join();
  server.Stop();
  std::filesystem::remove_all(dir);
}

// The body gets a client with the link to the module open.
template <typename TBody>
void RunAgainstPosixModule(benchmark::State& state, TModuleEmulator& emulator, TBody body) {
  WithPosixModule(state, emulator, [&](TFSUIPCTransport& transport) {
    TFSUIPC link(transport);
    if (link.Open(0) != fsuipc::kCodeOk) {
      state.SkipWithError("open failed");
    } else {
      body(link);
    }
    link.Close();
  });
}

}  // namespace corvandel
