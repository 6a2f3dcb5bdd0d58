#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simlink/RelayProtocol.h"
#include "simlink/TPosixTransport.h"
#include "simlink/TRelayServer.h"

namespace corvandel {

class TPosixModuleServer;

// The network relay's listener beside a module served by a TPosixModuleServer (the stand-in
// simulator): a relay server on a thread of its own that reaches the module through the POSIX
// transport like any local client, so the module is only ever touched by the server's loop. The
// relay's log lines are handed to that loop and logged there. POSIX only.
class TPosixRelayListener {
 public:
  using TLog = std::function<void(const std::string& line)>;

  // `runtimeDir` is the server's (empty: from the environment).
  TPosixRelayListener(TPosixModuleServer& server, std::string runtimeDir, const relay::TKey& key, TLog log,
                      TRelayLimits limits = {});
  ~TPosixRelayListener();
  TPosixRelayListener(const TPosixRelayListener&) = delete;
  TPosixRelayListener& operator=(const TPosixRelayListener&) = delete;

  // Listens and starts the thread; the module server must be started already.
  bool Start(const std::string& address, std::uint16_t port, std::string& error);
  // Stops the thread and closes every connection.
  void Stop();
  std::uint16_t Port() const { return Relay.Port(); }

 private:
  void Hand(const std::string& line);
  void Deliver();

  TPosixModuleServer& Server;
  TPosixTransport Transport;
  TTransportRelayModule Module;
  TRelayServer Relay;
  TLog Log;
  std::thread Thread;
  int Pipe[2] = {-1, -1};
  std::mutex Lock;
  std::vector<std::string> Lines;  // handed over by the relay's thread, not yet logged
};

}  // namespace corvandel
