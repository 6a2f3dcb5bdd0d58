#pragma once

// What the network relay's tests share (Linux): the traffic poll's table batch checked byte for
// byte against the test module's pattern, an honest client polling on a thread of its own, and a
// client that speaks the relay's protocol by hand in order to misbehave.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/RelayProtocol.h"
#include "simlink/RelaySocket.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TRelayChannel.h"
#include "simlink/TTcpTransport.h"
#include "simlink/WireBytes.h"

namespace corvandel::relaytest {

// A fresh folder of mode 0700 under /tmp, removed with everything in it.
class TTempFolder {
 public:
  TTempFolder() {
    char pattern[] = "/tmp/corvandel-relay-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    Path = made != nullptr ? made : "";
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  std::string Path;
};

// Every byte from 0xD000 on of the test modules tells its own offset.
inline std::uint8_t Pattern(std::uint32_t offset) {
  return static_cast<std::uint8_t>(offset * 7 + 3);
}
inline void FillPattern(TModuleEmulator& emulator) {
  for (std::uint32_t offset = 0xD000; offset < TModuleEmulator::kSpaceSize; ++offset)
    emulator.Set<std::uint8_t>(offset, Pattern(offset));
}

// A key other than the relay's, and the relay's own.
inline relay::TKey MakeKey(std::uint8_t seed) {
  relay::TKey key{};
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<std::uint8_t>(seed + 31 * i);
  return key;
}

// The traffic poll's table batch: 384 reads, 17,664 bytes, in one Process. True when it went through
// and every byte matched the pattern; otherwise `problem` says what went wrong.
inline bool PollPatternTables(TFSUIPC& link, std::string& problem) {
  std::vector<std::array<std::uint8_t, 40>> entries(192);
  std::vector<std::array<std::uint8_t, 20>> supplements(192);
  std::vector<std::uint32_t> entryOffsets;
  std::vector<std::uint32_t> supplementOffsets;
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    entryOffsets.push_back(fsoffset::GroundTrafficEntry(i));
    supplementOffsets.push_back(fsoffset::GroundTrafficSupplement(i));
  }
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    entryOffsets.push_back(fsoffset::AirborneTrafficEntry(i));
    supplementOffsets.push_back(fsoffset::AirborneTrafficSupplement(i));
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    link.Read(entryOffsets[i], 40, entries[i].data());
    link.Read(supplementOffsets[i], 20, supplements[i].data());
  }
  if (link.QueuedBytes() != 17664u) {
    problem = "batch of " + std::to_string(link.QueuedBytes()) + " bytes";
    return false;
  }
  std::uint32_t code = 0;
  if (!link.Process(code)) {
    problem = std::string("Process failed: ") + fsuipc::CodeName(code);
    return false;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::uint32_t b = 0; b < 40; ++b) {
      if (entries[i][b] != Pattern(entryOffsets[i] + b)) {
        problem = "entry " + std::to_string(i) + " byte " + std::to_string(b) + " differs";
        return false;
      }
    }
    for (std::uint32_t b = 0; b < 20; ++b) {
      if (supplements[i][b] != Pattern(supplementOffsets[i] + b)) {
        problem = "supplement " + std::to_string(i) + " byte " + std::to_string(b) + " differs";
        return false;
      }
    }
  }
  return true;
}

// An honest console: opens the link through the relay and polls the tables until told to stop,
// on a thread of its own, counting what went through and what failed.
class THonestPoller {
 public:
  THonestPoller(std::string host, std::uint16_t port, const relay::TKey& key)
      : Transport(std::move(host), port, key), Link(Transport) {}
  ~THonestPoller() { Stop(); }

  bool Open() {
    std::uint32_t code = 0;
    if (!Link.Open(0, code)) {
      Problem = std::string("Open: ") + fsuipc::CodeName(code) + " " + Transport.LastProblem();
      return false;
    }
    return true;
  }
  void Start() {
    Thread = std::thread([this] {
      while (!Stopping) {
        std::string problem;
        if (PollPatternTables(Link, problem)) {
          ++Successes;
        } else {
          ++Failures;
          Problem = problem + " " + Transport.LastProblem();
        }
      }
    });
  }
  void Stop() {
    Stopping = true;
    if (Thread.joinable()) Thread.join();
  }
  // Waits (at most 20 s) until `count` more polls went through.
  bool WaitForPolls(int count) {
    const int target = Successes + count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Successes < target && Failures == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Successes >= target;
  }

  TTcpTransport Transport;
  TFSUIPC Link;
  std::atomic<int> Successes{0};
  std::atomic<int> Failures{0};
  std::string Problem;  // the last failure (read after Stop)

 private:
  std::thread Thread;
  std::atomic<bool> Stopping{false};
};

// A client that speaks the relay's protocol by hand, to misbehave in ways the transport never does.
class TRawRelayClient {
 public:
  ~TRawRelayClient() {
    if (Fd >= 0) close(Fd);
  }

  bool Connect(std::uint16_t port) {
    std::string error;
    Fd = relay::BeginConnect("127.0.0.1", port, error);
    if (Fd < 0) return false;
    pollfd entry{Fd, POLLOUT, 0};
    return poll(&entry, 1, 5000) == 1 && relay::ConnectResult(Fd) == 0;
  }

  bool Send(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      pollfd entry{Fd, POLLOUT, 0};
      if (poll(&entry, 1, 5000) != 1) return false;
      const ssize_t n = send(Fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN) return false;
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Reads exactly `size` bytes within 5 s.
  bool Receive(std::size_t size, std::vector<std::uint8_t>& bytes) {
    bytes.assign(size, 0);
    std::size_t got = 0;
    while (got < size) {
      pollfd entry{Fd, POLLIN, 0};
      if (poll(&entry, 1, 5000) != 1) return false;
      const ssize_t n = recv(Fd, bytes.data() + got, size - got, 0);
      if (n == 0) return false;
      if (n < 0 && errno != EAGAIN) return false;
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Runs the handshake with `key`; the channel's event at its end (Authenticated, Refused or
  // Fault). `proof` receives the bytes this client sent (to replay them elsewhere).
  TRelayChannel::TEvent Handshake(const relay::TKey& key, std::vector<std::uint8_t>* proof = nullptr) {
    Channel = std::make_unique<TRelayChannel>(TRelayChannel::TRole::Client, key);
    std::vector<std::uint8_t> hello;
    if (!Receive(relay::kHelloSize, hello)) return TRelayChannel::TEvent::Fault;
    std::size_t taken = 0;
    Channel->Read(hello.data(), hello.size(), taken);
    if (proof != nullptr) *proof = Channel->Outgoing();
    if (!Send(Channel->Outgoing())) return TRelayChannel::TEvent::Fault;
    Channel->Sent(Channel->Outgoing().size());
    std::vector<std::uint8_t> answer;
    if (!Receive(relay::kAnswerSize, answer)) return TRelayChannel::TEvent::Fault;
    return Channel->Read(answer.data(), answer.size(), taken);
  }

  // A frame with a good tag, as the channel makes it (after the handshake).
  std::vector<std::uint8_t> Frame(std::uint32_t type, const std::vector<std::uint8_t>& payload) {
    Channel->SendFrame(type, payload);
    std::vector<std::uint8_t> frame = Channel->Outgoing();
    Channel->Sent(frame.size());
    return frame;
  }

  // Whether the relay closes the connection within `timeout` (reading and dropping what it sends).
  bool ClosedWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd entry{Fd, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(left.count())) != 1) continue;
      std::uint8_t buffer[4096];
      const ssize_t n = recv(Fd, buffer, sizeof buffer, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
  }

  int Fd = -1;
  std::unique_ptr<TRelayChannel> Channel;
};

// A client misbehaving one way, and whether the relay closes it at once or after its time-out.
struct TBadClientCase {
  const char* Name;
  // Does the bad thing on a connected client; `key` is the relay's, `port` its port.
  std::function<void(TRawRelayClient& client, const relay::TKey& key, std::uint16_t port)> Misbehave;
  bool ClosedAtOnce;
};

// The case's name in test listings.
inline void PrintTo(const TBadClientCase& badCase, std::ostream* out) {
  *out << badCase.Name;
}

inline std::vector<std::uint8_t> LittleEndian(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t word : words) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
  }
  return bytes;
}

// The cases every relay is tested with.
inline std::vector<TBadClientCase> BadClientCases() {
  using TEvent = TRelayChannel::TEvent;
  return {
      {"WrongKey",
       [](TRawRelayClient& client, const relay::TKey&, std::uint16_t) {
         EXPECT_EQ(client.Handshake(MakeKey(99)), TEvent::Refused);
       },
       true},
      {"ProofWithoutKey",
       [](TRawRelayClient& client, const relay::TKey&, std::uint16_t) {
         std::vector<std::uint8_t> hello;
         ASSERT_TRUE(client.Receive(relay::kHelloSize, hello));
         std::vector<std::uint8_t> proof(hello.begin(), hello.begin() + 8);  // magic and version
         proof.resize(relay::kProofSize, 0);                                 // no nonce, no tag
         ASSERT_TRUE(client.Send(proof));
       },
       true},
      {"SaysNothing", [](TRawRelayClient&, const relay::TKey&, std::uint16_t) {}, false},
      {"ReplayedHandshake",
       [](TRawRelayClient& client, const relay::TKey& key, std::uint16_t port) {
         // An honest handshake on another connection, recorded, and played back on this one.
         TRawRelayClient recorded;
         ASSERT_TRUE(recorded.Connect(port));
         std::vector<std::uint8_t> proof;
         ASSERT_EQ(recorded.Handshake(key, &proof), TEvent::Authenticated);
         std::vector<std::uint8_t> hello;
         ASSERT_TRUE(client.Receive(relay::kHelloSize, hello));
         ASSERT_TRUE(client.Send(proof));
         std::vector<std::uint8_t> answer;
         ASSERT_TRUE(client.Receive(relay::kAnswerSize, answer));
         EXPECT_EQ(wire::LoadU32(answer.data()), relay::kRefused);
       },
       true},
      {"HalfAFrameThenWaits",
       [](TRawRelayClient& client, const relay::TKey& key, std::uint16_t) {
         ASSERT_EQ(client.Handshake(key), TEvent::Authenticated);
         const std::vector<std::uint8_t> block = LittleEndian({1, 0xE080, 40, 0, 0});
         std::vector<std::uint8_t> request = LittleEndian({0, 2000});
         request.insert(request.end(), block.begin(), block.end());
         request.resize(request.size() + 40, 0);
         std::vector<std::uint8_t> frame = client.Frame(relay::kExchange, request);
         frame.resize(frame.size() / 2);
         ASSERT_TRUE(client.Send(frame));
       },
       false},
      {"Announces100MB",
       [](TRawRelayClient& client, const relay::TKey& key, std::uint16_t) {
         ASSERT_EQ(client.Handshake(key), TEvent::Authenticated);
         ASSERT_TRUE(client.Send(LittleEndian({relay::kExchange, 100u * 1024 * 1024})));
       },
       true},
      {"BlockTheValidatorRefuses",
       [](TRawRelayClient& client, const relay::TKey& key, std::uint16_t) {
         ASSERT_EQ(client.Handshake(key), TEvent::Authenticated);
         // A write that runs past the module's offset space.
         std::vector<std::uint8_t> request = LittleEndian({0, 2000, 2, 0xFFFE, 4, 0x41414141, 0});
         ASSERT_TRUE(client.Send(client.Frame(relay::kExchange, request)));
       },
       true},
      {"ChangedFrame",
       [](TRawRelayClient& client, const relay::TKey& key, std::uint16_t) {
         ASSERT_EQ(client.Handshake(key), TEvent::Authenticated);
         std::vector<std::uint8_t> frame = client.Frame(relay::kFindWindow, LittleEndian({0}));
         frame[relay::kFrameHeaderSize] ^= 1;  // asks for the other window, without the key
         ASSERT_TRUE(client.Send(frame));
       },
       true},
  };
}

}  // namespace corvandel::relaytest
