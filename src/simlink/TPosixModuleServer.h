#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "simlink/TModuleEmulator.h"

namespace corvandel {

// The module's side of the POSIX transport: listens on the socket named after the emulator's window
// class in the user's runtime directory, accepts clients of the same user and greets each with the
// id of this module instance (new at every Start), opens the shared block a message names, runs the
// module emulator over it and answers with its result. A message whose client hung up before it was
// read is not run: that client gave up waiting. One thread, one poll
// loop, which the owner can drive step by step (RunOnce) and extend with descriptors of its own
// (standard input) and a periodic tick (the simulator's per-second work).
class TPosixModuleServer {
 public:
  // `runtimeDir` empty: the directory is resolved from the environment.
  explicit TPosixModuleServer(TModuleEmulator& emulator, std::string runtimeDir = {});
  ~TPosixModuleServer();
  TPosixModuleServer(const TPosixModuleServer&) = delete;
  TPosixModuleServer& operator=(const TPosixModuleServer&) = delete;

  // Binds and listens. A stale socket left by a dead server is replaced; a live one is not.
  bool Start(std::string& error);
  // Closes every connection and the socket.
  void Stop();
  bool IsRunning() const { return Listener >= 0; }
  // The id this module instance greets its clients with; 0 before the first Start.
  std::uint64_t GetInstanceId() const { return InstanceId; }
  const std::string& GetSocketPath() const { return SocketPath; }

  // One pass of the loop: waits up to `timeoutMs` (-1: until something happens) for clients, watched
  // descriptors or the tick, and handles what is ready. False once a stop was requested or the server
  // is not running.
  bool RunOnce(int timeoutMs);
  // Runs the loop until RequestStop.
  void Run();
  // Ends Run / RunOnce from anywhere: another thread or a signal handler.
  void RequestStop();

  // Calls `onReadable` whenever `fd` is readable (or hung up) while the loop runs.
  void WatchReadable(int fd, std::function<void()> onReadable);
  void Unwatch(int fd);
  // Calls `onTick` every `periodMs` milliseconds while the loop runs (0 switches it off).
  void SetTick(std::uint32_t periodMs, std::function<void()> onTick);

  // The module is reached from another thread too (the network relay's listener): the loop holds
  // this lock whenever it works on the module (its clients, watched descriptors, the tick), never
  // while it waits.
  void SetModuleLock(std::mutex* lock) { ModuleLock = lock; }
  // Runs `work` on the module outside the loop, under that lock when there is one.
  template <typename TWork>
  auto WithModuleLocked(TWork&& work) {
    if (ModuleLock == nullptr) return work();
    std::lock_guard<std::mutex> hold(*ModuleLock);
    return work();
  }

  // Tests: the user id clients must run under (normally our own).
  void SetExpectedPeerUidForTesting(uid_t uid) { ExpectedPeerUid = uid; }

  std::size_t ClientCount() const { return Clients.size(); }
  std::uint64_t HandledMessages() const { return Handled; }
  std::uint64_t RefusedPeers() const { return RefusedPeerCount; }

 private:
  struct TClient;
  struct TWatch {
    int Fd = -1;
    std::function<void()> OnReadable;
  };

  void Accept();
  // Reads what the client sent; false when the connection is to be dropped.
  bool Serve(TClient& client);
  bool HandleMessage(TClient& client, std::uint32_t message, const std::string& name);
  std::uint32_t ExecuteNamedBlock(TClient& client, const std::string& name);

  TModuleEmulator& Emulator;
  std::string RuntimeDir;
  std::string SocketPath;
  ino_t SocketInode = 0;
  int Listener = -1;
  int StopPipe[2] = {-1, -1};
  uid_t ExpectedPeerUid;
  std::vector<std::unique_ptr<TClient>> Clients;
  std::vector<TWatch> Watches;
  std::uint32_t TickPeriodMs = 0;
  std::function<void()> OnTick;
  std::uint64_t NextTickMs = 0;
  std::vector<std::uint8_t> Work;  // private copy of a block while it executes
  std::uint64_t InstanceId = 0;
  std::uint64_t Handled = 0;
  std::uint64_t RefusedPeerCount = 0;
  std::mutex* ModuleLock = nullptr;
};

}  // namespace corvandel
