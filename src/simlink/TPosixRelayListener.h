#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simlink/RelayProtocol.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TRelayServer.h"

namespace corvandel {

class TPosixModuleServer;

// The network relay's listener beside a module served by a TPosixModuleServer (the stand-in
// simulator): a relay server on a thread of its own that executes each checked request block on the
// module emulator directly, under a lock that the server's loop holds whenever it works on the module
// itself. The relay's log lines are handed to that loop and logged there. POSIX only.
class TPosixRelayListener {
 public:
  using TLog = std::function<void(const std::string& line)>;

  // `emulator` is the module the server serves.
  TPosixRelayListener(TPosixModuleServer& server, TModuleEmulator& emulator, const relay::TKey& key, TLog log,
                      TRelayLimits limits = {});
  ~TPosixRelayListener();
  TPosixRelayListener(const TPosixRelayListener&) = delete;
  TPosixRelayListener& operator=(const TPosixRelayListener&) = delete;

  // Listens and starts the thread.
  bool Start(const std::string& address, std::uint16_t port, std::string& error);
  // Stops the thread and closes every connection.
  void Stop();
  std::uint16_t Port() const { return Relay.Port(); }

 private:
  void Hand(const std::string& line);
  void Deliver();

  TPosixModuleServer& Server;
  std::mutex ModuleLock;
  TEmulatorRelayModule Module;
  TRelayServer Relay;
  TLog Log;
  std::thread Thread;
  int Pipe[2] = {-1, -1};
  std::mutex Lock;
  std::vector<std::string> Lines;  // handed over by the relay's thread, not yet logged
};

}  // namespace corvandel
