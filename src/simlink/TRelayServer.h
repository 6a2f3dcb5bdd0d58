#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "simlink/RelayProtocol.h"
#include "simlink/RelaySocket.h"
#include "simlink/TFSUIPCTransport.h"
#include "simlink/TModuleEmulator.h"

namespace corvandel {

// What the relay's server needs of the module it serves.
class TRelayModule {
 public:
  virtual ~TRelayModule() = default;
  // Whether the module's window of that class is there now.
  virtual bool HasWindow(const std::string& windowClass) = 0;
  // A number that tells the module instance behind the window of that class which the exchanges go
  // to, finding the window when none is held: another number, another module. 0 when there is no
  // such window, or for a module that lives exactly as long as the relay.
  virtual std::uint64_t Instance(const std::string& windowClass) = 0;
  // One exchange of a checked request block with the module's window of that class; on success the
  // block holds the module's reply.
  virtual TSendOutcome Exchange(const std::string& windowClass, std::uint8_t* block, std::size_t size,
                                std::uint32_t timeOutMs) = 0;
};

// Limits that keep one client from holding up the others.
struct TRelayLimits {
  std::size_t MaxClients = 8;         // connections past their handshake at once
  std::size_t MaxHandshakes = 8;      // connections still in their handshake at once
  std::uint32_t HandshakeMs = 5000;   // from accepting to a checked proof
  std::uint32_t MessageMs = 5000;     // from a frame's first byte to its last, and for an answer to go out
  std::uint32_t IdleMs = 300000;      // a client past its handshake that sends nothing
  std::uint32_t ExchangeMs = 2000;    // the longest a module exchange may wait for the module
};

// The relay's network side: listens on TCP (127.0.0.1 unless told another address), lets a connection
// send requests only after it proved it holds the key, checks every request block with the module
// emulator's validator before the module sees it, and answers each request with one exchange with the
// module. A connection that breaks the protocol is closed and logged. One thread, one poll loop, every
// socket non-blocking; the limits bound what a silent, slow or hostile client can hold.
class TRelayServer {
 public:
  // One line for the log: what happened and to whom.
  using TLog = std::function<void(const std::string& line)>;

  TRelayServer(TRelayModule& module, const relay::TKey& key, TLog log, TRelayLimits limits = {});
  ~TRelayServer();
  TRelayServer(const TRelayServer&) = delete;
  TRelayServer& operator=(const TRelayServer&) = delete;

  // Binds and listens; port 0 takes a free port (see Port()).
  bool Start(const std::string& address, std::uint16_t port, std::string& error);
  void Stop();
  bool IsRunning() const { return Listener != relay::kNoSocket; }
  std::uint16_t Port() const { return BoundPort; }

  // One pass of the loop: waits up to `timeoutMs` (-1: until something happens) and handles what is
  // ready. False once a stop was requested or the server is not running.
  bool RunOnce(int timeoutMs);
  void Run();
  // Ends Run / RunOnce from another thread or a signal handler.
  void RequestStop();

  std::size_t ClientCount() const;     // connections past their handshake
  std::size_t ConnectionCount() const { return Connections.size(); }
  std::uint64_t ServedRequests() const { return Served; }
  // The module instance the relay answers window questions for that class with now: the module's
  // own number, or the relay's when the module lives as long as the relay.
  std::uint64_t ModuleInstance(const std::string& windowClass);
  std::uint64_t ClosedForFaults() const { return Faults; }

 private:
  struct TConnection;

  void AcceptAll(std::uint64_t nowMs);
  // False when the connection is to be closed.
  bool ReadFrom(TConnection& connection, std::uint64_t nowMs);
  bool WriteTo(TConnection& connection, std::uint64_t nowMs);
  bool Handle(TConnection& connection);
  bool Expired(TConnection& connection, std::uint64_t nowMs);
  void Close(TConnection& connection, const std::string& why);
  int WaitMs(int timeoutMs, std::uint64_t nowMs) const;

  TRelayModule& Module;
  relay::TKey Key;
  TLog Log;
  TRelayLimits Limits;
  relay::TSocket Listener = relay::kNoSocket;
  std::uint16_t BoundPort = 0;
  relay::TWakeSocket Wake;
  std::atomic<bool> StopRequested{false};
  std::vector<std::unique_ptr<TConnection>> Connections;
  relay::TExchangeRequest Request;  // the request being served, its block while the module has it
  std::uint64_t Served = 0;
  std::uint64_t Faults = 0;
  std::uint64_t RelayId = 0;  // new at every start
};

// A relay module over any transport of the client's seam (Win32 for the relay program, POSIX for the
// stand-in simulator, loopback in tests): it finds the module's window, keeps one mapping of its own
// and runs each exchange through it, finding the window again when it went away.
class TTransportRelayModule final : public TRelayModule {
 public:
  explicit TTransportRelayModule(TFSUIPCTransport& transport);
  ~TTransportRelayModule() override;
  TTransportRelayModule(const TTransportRelayModule&) = delete;
  TTransportRelayModule& operator=(const TTransportRelayModule&) = delete;

  bool HasWindow(const std::string& windowClass) override;
  TSendOutcome Exchange(const std::string& windowClass, std::uint8_t* block, std::size_t size,
                        std::uint32_t timeOutMs) override;
  // The handle of the window held: the window of another module instance has another handle.
  std::uint64_t Instance(const std::string& windowClass) override;

 private:
  bool HoldWindow(const std::string& windowClass);
  bool Prepare(const std::string& windowClass, std::uint32_t& error);
  void ReleaseWindow();
  void ReleaseBlock();

  TFSUIPCTransport& Transport;
  std::string WindowClass;
  TTransportHandle Window = 0;
  std::uint32_t Message = 0;
  std::uint16_t Atom = 0;
  TTransportHandle Mapping = 0;
  std::uint8_t* View = nullptr;
  std::uint32_t Sequence = 0;
};

// A relay module that is the module emulator itself, in the relay's process (the stand-in simulator):
// each checked block executes on the emulator under the lock its other users hold too, exactly as the
// emulator's own servers run it (a failure it was told to play included).
class TEmulatorRelayModule final : public TRelayModule {
 public:
  TEmulatorRelayModule(TModuleEmulator& emulator, std::mutex& lock) : Emulator(emulator), Lock(lock) {}

  bool HasWindow(const std::string& windowClass) override;
  TSendOutcome Exchange(const std::string& windowClass, std::uint8_t* block, std::size_t size,
                        std::uint32_t timeOutMs) override;
  std::uint64_t Instance(const std::string&) override { return 0; }

 private:
  TModuleEmulator& Emulator;
  std::mutex& Lock;
};

}  // namespace corvandel
