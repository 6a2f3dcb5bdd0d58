#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simlink/RelayProtocol.h"
#include "simlink/RelaySocket.h"
#include "simlink/TFSUIPCTransport.h"
#include "simlink/TRelayChannel.h"

namespace corvandel {

// The link to a module on another machine through the network relay (corvandel-relay.exe beside the
// simulator, or the stand-in simulator's listener). Finding the module's window connects, proves
// that we hold the relay's key and asks the relay whether the window is there; the shared block is
// local memory, and each send carries the batch (up to its terminator) to the relay in one frame and
// takes the executed batch back: one round trip per batch. A relay that cannot be reached or breaks
// off reports a system error (code 12 after the attempts), one that does not answer within the
// time-out a plain time-out (code 11); the next send connects again, so the link recovers when the
// relay comes back. Abandon wakes a waiting send, sleep or connect through a wake socket; an exchange
// cut short that way leaves the connection, which is made again for the next send. A send that has
// to connect again first asks whether the module instance behind the window is still the one found:
// when the relay (or the simulator it is part of) was restarted, or its module went away, the window
// is gone (kErrorWindowGone) and the client connects to the new module as to a new simulator.
class TTcpTransport final : public TFSUIPCTransport {
 public:
  // Time a send waits beyond the module's time-out for the network and the relay.
  static constexpr std::uint32_t kNetworkMarginMs = 1000;
  // Time finding the window may take (connecting, the handshake and the question).
  static constexpr std::uint32_t kConnectTimeOutMs = 5000;

  TTcpTransport(std::string host, std::uint16_t port, const relay::TKey& key);
  ~TTcpTransport() override;
  TTcpTransport(const TTcpTransport&) = delete;
  TTcpTransport& operator=(const TTcpTransport&) = delete;

  TTransportHandle FindModuleWindow(const std::string& windowClass) override;
  void ReleaseWindow(TTransportHandle window) override;
  std::uint32_t RegisterMessage(const std::string& name) override;
  std::uint32_t CurrentProcessId() override;
  std::uint16_t AddAtom(const std::string& name) override;
  void DeleteAtom(std::uint16_t atom) override;
  TMappingStatus CreateMapping(const std::string& name, std::size_t size, TTransportHandle& mapping) override;
  std::uint8_t* MapView(TTransportHandle mapping) override;
  void UnmapView(std::uint8_t* view) override;
  void CloseMapping(TTransportHandle mapping) override;
  TSendOutcome Send(TTransportHandle window, std::uint32_t message, std::uint16_t atom,
                    std::uint32_t timeoutMs) override;
  void Sleep(std::uint32_t ms) override;
  std::uint64_t NowMs() override;
  void Abandon() override;
  void Resume() override;

  // Why the relay could last not be reached or what it refused (empty when all went well).
  const std::string& LastProblem() const { return Problem; }
  // Called with each new problem (not again while the same one repeats).
  void SetProblemLog(std::function<void(const std::string&)> log) { ProblemLog = std::move(log); }
  bool IsConnected() const { return Socket != relay::kNoSocket; }

 private:
  struct TBlock {
    std::string Name;
    std::unique_ptr<std::uint8_t[]> Bytes;
    std::size_t Size = 0;
    bool Mapped = false;
  };

  // Connects and completes the handshake before the deadline. On failure `error` holds the system's
  // error, or 0 for a time-out.
  bool Connect(std::uint64_t deadlineMs, std::uint32_t& error);
  void Disconnect();
  // Sends a request frame and waits for its answer frame; false with the error (0: time-out), and the
  // connection is gone then.
  bool Ask(std::uint32_t type, std::span<const std::uint8_t> payload, std::uint32_t answerType,
           std::uint64_t deadlineMs, std::uint32_t& error);
  // Sends what the channel queued and reads until it reports an event other than NeedMore; Fault
  // with the error (0: time-out) when the connection fails first.
  TRelayChannel::TEvent Pump(std::uint64_t deadlineMs, std::uint32_t& error);
  // Waits until the socket is ready; false with the error (0: time-out, kErrorAbandoned when the
  // wait was abandoned).
  bool WaitReady(bool write, std::uint64_t deadlineMs, std::uint32_t& error);
  void Report(const std::string& problem);

  std::string Host;
  std::uint16_t Port;
  relay::TKey Key;
  relay::TSocket Socket = relay::kNoSocket;
  std::unique_ptr<TRelayChannel> Channel;
  std::vector<std::uint8_t> In;  // In[InPos, InEnd) was received and not yet read by the channel
  std::size_t InPos = 0;
  std::size_t InEnd = 0;
  struct TWindow {
    std::uint32_t Class = 0;  // the window class number
    // The module instance the relay found behind it (relays that do not tell leave it unknown).
    bool InstanceKnown = false;
    std::uint64_t Instance = 0;
  };
  // What the relay answered to a window question.
  struct TWindowAnswer {
    bool Found = false;
    bool InstanceKnown = false;
    std::uint64_t Instance = 0;
  };
  // Reads the answer to a window question; false when it is malformed.
  bool ReadWindowAnswer(TWindowAnswer& answer) const;

  std::map<TTransportHandle, TWindow> Windows;
  TTransportHandle NextHandle = 1;
  std::uint16_t NextAtom = 0xC000;
  std::map<std::uint16_t, std::string> Atoms;
  std::map<TTransportHandle, TBlock> Blocks;
  std::string Problem;
  std::function<void(const std::string&)> ProblemLog;
  std::uint64_t UnreachableSinceMs = 0;  // when the last attempt to reach the relay for a window failed
  std::atomic<bool> Abandoned{false};
  // Wakes a wait of the link's thread when another thread abandons it (made with the transport).
  std::unique_ptr<relay::TWakeSocket> Wake;
};

}  // namespace corvandel
