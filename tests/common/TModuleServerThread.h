#pragma once

// A module server (the POSIX module server over a module emulator) on a thread of the test process,
// in a private socket folder, that a test can make misbehave the way a real simulator does: hang
// (it stops serving its socket; clients still connect and then wait, as with a stopped simulator
// process), answer every message late, or go away and come back as a new module instance.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "simlink/TModuleEmulator.h"
#include "simlink/TPosixModuleServer.h"

namespace corvandel {

class TModuleServerThread {
 public:
  // `dir`: the runtime folder the socket goes into (mode 0700, the test's own).
  explicit TModuleServerThread(std::string dir) : Dir(std::move(dir)) {}
  ~TModuleServerThread() { Stop(); }
  TModuleServerThread(const TModuleServerThread&) = delete;
  TModuleServerThread& operator=(const TModuleServerThread&) = delete;

  // Starts serving (a new module instance each time); false with the reason when it cannot.
  bool Start(std::string& error) {
    Stop();
    Server = std::make_unique<TPosixModuleServer>(Emulator, Dir);
    if (!Server->Start(error)) return false;
    Stopping = false;
    Thread = std::thread([this] { Loop(); });
    return true;
  }

  // The module ends: its socket and connections close.
  void Stop() {
    if (Thread.joinable()) {
      Stopping = true;
      Thread.join();
    }
    Server.reset();
  }

  // The module stops serving (clients that send get no answer) until Answer; when Hang returns,
  // nothing more is served.
  void Hang() {
    std::lock_guard<std::mutex> guard(Lock);
    Hung = true;
  }
  void Answer() {
    std::lock_guard<std::mutex> guard(Lock);
    Hung = false;
  }
  // Every answer comes this much later (0: at once).
  void SetAnswerDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> guard(Lock);
    Emulator.SetAfterExecute(
        delay.count() <= 0 ? TModuleEmulator::TBlockHook()
                           : [delay](std::uint8_t*, std::size_t) { std::this_thread::sleep_for(delay); });
  }

  // Runs `change` on the emulator between two passes of the server loop.
  template <typename TChange>
  void WithEmulator(TChange change) {
    std::lock_guard<std::mutex> guard(Lock);
    change(Emulator);
  }

  std::uint64_t InstanceId() const { return Server ? Server->GetInstanceId() : 0; }

 private:
  void Loop() {
    while (!Stopping) {
      {
        std::lock_guard<std::mutex> guard(Lock);
        if (!Hung) {
          Server->RunOnce(10);
          continue;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::string Dir;
  TModuleEmulator Emulator;
  std::unique_ptr<TPosixModuleServer> Server;
  std::mutex Lock;
  bool Hung = false;  // guarded by Lock
  std::atomic<bool> Stopping{false};
  std::thread Thread;
};

}  // namespace corvandel
