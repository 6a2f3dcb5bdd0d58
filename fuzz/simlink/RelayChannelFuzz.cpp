// The relay's frame and handshake reader, at both ends, with whatever the other end sends: the
// relay reading a client, the client reading a relay, each from the first byte or past a good
// handshake. Past the handshake the input can also seal its own frames with good tags, so that the
// requests' contents reach the relay's checks (the exchange request and the module emulator's
// validator) and the module.
//
// Input: byte 0 picks the end and the start (0 relay, 1 client; +2 after a handshake). From the
// start the rest arrives in pieces whose sizes come from the input. After a handshake the rest is
// records: kind (u8), length (u16), bytes; an even kind seals the bytes as a frame of type
// (1, 2, 0x81, 0x82 by kind / 2), an odd kind sends them as they are.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/RelayProtocol.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/TRelayChannel.h"

namespace {

using namespace corvandel;
using TEvent = TRelayChannel::TEvent;
using TRole = TRelayChannel::TRole;

void Check(bool condition) {
  if (!condition) std::abort();
}

const relay::TKey kKey = [] {
  relay::TKey key{};
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return key;
}();

// Nonces from a counter: the same input runs the same way.
TRelayChannel::TRandom Counter(std::uint8_t seed) {
  return [seed](std::uint8_t* bytes, std::size_t size) mutable {
    for (std::size_t i = 0; i < size; ++i)
      bytes[i] = seed++;
    return true;
  };
}

// What the relay's server does with a frame, and what must hold for it.
void ServeFrame(const TRelayChannel& channel, TModuleEmulator& module) {
  const auto payload = channel.Payload();
  Check(payload.size() <= relay::kMaxPayload);
  if (channel.FrameType() != relay::kExchange) return;
  relay::TExchangeRequest request;
  std::string error;
  if (!relay::ParseExchangeRequest(payload.data(), payload.size(), request, error)) {
    Check(!error.empty());
    return;
  }
  std::vector<std::uint8_t>& block = request.Block;
  std::size_t used = 0;
  Check(TModuleEmulator::Validate(block.data(), block.size(), &used) == TBlockFault::None);
  Check(used == block.size() && block.size() <= fsuipc::kRequestLimit);
  // The payload the client would send for this block reads back as the same block.
  const std::vector<std::uint8_t> again = relay::ExchangePayload(request.WindowClass, request.TimeOutMs, block.data(),
                                                                 block.size());
  relay::TExchangeRequest reread;
  Check(relay::ParseExchangeRequest(again.data(), again.size(), reread, error) && reread.Block == block);
  const std::vector<std::uint8_t> sent = block;
  Check(module.Execute(block.data(), block.size()) == fsuipc::kModuleSuccess);
  TSendOutcome outcome;
  outcome.Delivered = true;
  outcome.Result = fsuipc::kModuleSuccess;
  // The replies put into the block the client sent give the executed block, byte for byte.
  const std::vector<std::uint8_t> answer = relay::ExchangedPayload(outcome, payload, block.data(), block.size());
  std::vector<std::uint8_t> client = sent;
  Check(relay::TakeReplies(std::span(answer).subspan(relay::kExchangedHeaderSize), client.data(), client.size()));
  Check(client == block);
}

// Feeds bytes to the channel as they would arrive; after a fault nothing else is read.
void Feed(TRelayChannel& channel, const std::uint8_t* data, std::size_t size, TModuleEmulator& module) {
  std::size_t at = 0;
  while (at < size) {
    std::size_t taken = 0;
    const TEvent event = channel.Read(data + at, size - at, taken);
    Check(taken <= size - at);
    at += taken;
    if (event == TEvent::Frame) {
      Check(channel.IsAuthenticated());
      ServeFrame(channel, module);
    } else if (event == TEvent::Fault || event == TEvent::Refused) {
      Check(channel.IsFaulty() && !channel.GetFault().empty());
      std::size_t again = 0;
      Check(channel.Read(data, size, again) == TEvent::Fault);
      return;
    } else if (event == TEvent::NeedMore) {
      Check(at == size);
    }
    if (taken == 0 && event == TEvent::NeedMore) return;
  }
}

void FromTheStart(TRole role, const std::uint8_t* data, std::size_t size, TModuleEmulator& module) {
  TRelayChannel channel(role, kKey, Counter(1));
  if (role == TRole::Relay) Check(channel.Begin());
  // Pieces of 1 to 64 bytes, their sizes taken from the input itself.
  std::size_t at = 0;
  while (at < size && !channel.IsFaulty()) {
    const std::size_t piece = std::min<std::size_t>(1 + data[at] % 64, size - at);
    Feed(channel, data + at, piece, module);
    at += piece;
  }
}

void AfterHandshake(TRole role, const std::uint8_t* data, std::size_t size, TModuleEmulator& module) {
  TRelayChannel relayEnd(TRole::Relay, kKey, Counter(1));
  TRelayChannel clientEnd(TRole::Client, kKey, Counter(101));
  std::size_t taken = 0;
  Check(relayEnd.Begin());
  Check(clientEnd.Read(relayEnd.Outgoing().data(), relayEnd.Outgoing().size(), taken) == TEvent::NeedMore);
  relayEnd.Sent(relayEnd.Outgoing().size());
  Check(relayEnd.Read(clientEnd.Outgoing().data(), clientEnd.Outgoing().size(), taken) == TEvent::Authenticated);
  clientEnd.Sent(clientEnd.Outgoing().size());
  Check(clientEnd.Read(relayEnd.Outgoing().data(), relayEnd.Outgoing().size(), taken) == TEvent::Authenticated);
  relayEnd.Sent(relayEnd.Outgoing().size());

  TRelayChannel& reader = role == TRole::Relay ? relayEnd : clientEnd;
  TRelayChannel& writer = role == TRole::Relay ? clientEnd : relayEnd;
  static constexpr std::uint32_t kTypes[] = {relay::kFindWindow, relay::kExchange, relay::kWindowFound,
                                             relay::kExchanged};
  std::size_t at = 0;
  while (at + 3 <= size && !reader.IsFaulty()) {
    const std::uint8_t kind = data[at];
    const std::size_t length = std::min<std::size_t>(data[at + 1] | (data[at + 2] << 8), size - at - 3);
    const std::uint8_t* bytes = data + at + 3;
    at += 3 + length;
    if (kind % 2 == 0) {
      if (!writer.SendFrame(kTypes[(kind / 2) % 4], {bytes, length})) continue;
      const std::vector<std::uint8_t> frame = writer.Outgoing();
      writer.Sent(frame.size());
      Feed(reader, frame.data(), frame.size(), module);
    } else {
      Feed(reader, bytes, length, module);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static TModuleEmulator module;  // its offset space carries over from input to input
  const TRole role = (data[0] & 1) == 0 ? TRole::Relay : TRole::Client;
  if ((data[0] & 2) == 0) {
    FromTheStart(role, data + 1, size - 1, module);
  } else {
    AfterHandshake(role, data + 1, size - 1, module);
  }
  return 0;
}
