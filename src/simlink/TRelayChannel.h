#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "simlink/RelayCrypto.h"
#include "simlink/RelayProtocol.h"

namespace corvandel {

// One end of a relay connection, without the connection: makes the handshake messages and frames this
// end sends, and reads what the other end sends, as the bytes arrive, checking every message before
// anything in it is used (sizes and types before the rest is read, the key's proof, every frame's
// tag). Shared by the relay, the relay's server in the stand-in simulator and the TCP transport.
class TRelayChannel {
 public:
  enum class TRole { Relay, Client };

  enum class TEvent {
    NeedMore,       // every byte given was taken; the message is not complete yet
    Authenticated,  // the handshake is complete: the relay took the client's proof, or the client the relay's
    Frame,          // a frame with a good tag: FrameType() and Payload()
    Refused,        // (client) the relay refused our proof: the keys differ
    Fault,          // the other end broke the protocol (GetFault says how): close the connection
  };

  // Fills nonces with random bytes; tests and the fuzz target pass their own.
  using TRandom = std::function<bool(std::uint8_t* bytes, std::size_t size)>;

  TRelayChannel(TRole role, const relay::TKey& key, TRandom random = {});

  // Relay: queues the hello that opens the handshake. False when no nonce could be made.
  bool Begin();

  // Reads from `data`; `taken` receives the bytes used. Stops at each event other than NeedMore, so
  // the caller handles it and calls again with the rest. After a fault every call is a fault.
  TEvent Read(const std::uint8_t* data, std::size_t size, std::size_t& taken);

  // Queues a frame; only after the handshake. False when the channel cannot send.
  bool SendFrame(std::uint32_t type, std::span<const std::uint8_t> payload);

  // Bytes waiting to go out, and how many of them the connection took.
  const std::vector<std::uint8_t>& Outgoing() const { return Out; }
  void Sent(std::size_t count);

  bool IsAuthenticated() const { return Stage == TStage::FrameHeader || Stage == TStage::FrameBody; }
  bool IsFaulty() const { return Stage == TStage::Failed; }
  // A message has begun to arrive and is not complete.
  bool InMessage() const { return Filled > 0; }
  const std::string& GetFault() const { return FaultText; }

  // The frame of the last Frame event; valid until the next Read.
  std::uint32_t FrameType() const { return Type; }
  std::span<const std::uint8_t> Payload() const;

 private:
  enum class TStage { Start, Hello, Proof, Answer, FrameHeader, FrameBody, Failed };

  TEvent Complete();
  TEvent OnHello();
  TEvent OnProof();
  TEvent OnAnswer();
  TEvent OnFrameHeader();
  TEvent OnFrameBody();
  TEvent Fail(std::string text);
  void Expect(TStage stage, std::size_t size);
  bool FrameTag(std::uint8_t direction, std::uint64_t sequence, std::span<const std::uint8_t> header,
                std::span<const std::uint8_t> payload, relay::TTag& tag) const;
  bool HandshakeTag(const char* label, relay::TTag& tag) const;
  bool StartSession();
  void Wipe();

  TRole Role;
  relay::TKey Key;
  TRandom Random;
  TStage Stage = TStage::Start;
  relay::TNonce RelayNonce{};
  relay::TNonce ClientNonce{};
  relay::THmacKey SessionKey;  // keyed with the session's key once the handshake is complete
  std::uint64_t SentFrames = 0;
  std::uint64_t ReadFrames = 0;

  std::vector<std::uint8_t> Message;  // the message being read
  std::size_t Need = 0;
  std::size_t Filled = 0;
  std::uint32_t Type = 0;
  std::uint32_t Length = 0;

  std::vector<std::uint8_t> Out;
  std::string FaultText;
};

}  // namespace corvandel
