/*
 * Runs one end of the relay's authenticated byte stream as a state machine fed by Read and emptied
 * through Out. The relay opens with Begin: magic, version and its nonce. The client answers with
 * its own nonce and an HMAC proof under the shared key, and the relay replies accepted with its
 * own proof or refused. Both ends then derive a session key from the two nonces and exchange
 * frames of type, length, payload and a tag over direction and sequence number. Expect says how
 * many bytes of Message the next stage needs, Complete dispatches once they are in, and any
 * failure wipes the session key and stays.
 */
#include "simlink/TRelayChannel.h"

#include <algorithm>
#include <cstring>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/RelayCrypto.h"
#include "simlink/WireBytes.h"

namespace corvandel {

using namespace relay;
using wire::LoadU32;
using wire::StoreU32;

namespace {

// The label enters the HMAC without its terminating null.
std::span<const std::uint8_t> Text(const char* text) {
  return {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)};
}

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  StoreU32(bytes, value);
  Append(out, bytes);
}

// The relay accepts only request frames, and the client only answer frames.
bool RequestType(std::uint32_t type) {
  return type == kFindWindow || type == kExchange;
}

bool AnswerType(std::uint32_t type) {
  return type == kWindowFound || type == kExchanged;
}

}  // namespace

TRelayChannel::TRelayChannel(TRole role, const TKey& key, TRandom random)
    : Role(role), Key(key), Random(random ? std::move(random) : TRandom(RandomBytes)) {
  // A client waits for the relay's hello at once; a relay stays in Start until Begin.
  if (Role == TRole::Client) Expect(TStage::Hello, kHelloSize);
}

bool TRelayChannel::Begin() {
  // Only a relay begins, and only once.
  if (Role != TRole::Relay || Stage != TStage::Start) return false;
  if (!Random(RelayNonce.data(), RelayNonce.size())) {
    Fail("no random bytes for the nonce");
    return false;
  }
  Append(Out, kMagic);
  AppendU32(Out, kVersion);
  Append(Out, RelayNonce);
  Expect(TStage::Proof, kProofSize);
  return true;
}

void TRelayChannel::Expect(TStage stage, std::size_t size) {
  Stage = stage;
  Need = size;
  Filled = 0;
  // Message grows to the largest stage seen and is never shrunk.
  if (Message.size() < size) Message.resize(size);
}

TRelayChannel::TEvent TRelayChannel::Fail(std::string text) {
  // The first fault's text is kept; later failures do not overwrite it.
  if (Stage != TStage::Failed) FaultText = std::move(text);
  Stage = TStage::Failed;
  Filled = 0;
  Wipe();
  return TEvent::Fault;
}

void TRelayChannel::Wipe() {
  SessionKey.Clear();
}

// Stops at the first event other than NeedMore, so `taken` can be less than `size`. The caller
// handles the event, for a frame reads Payload, and then feeds the rest, because the next Read
// overwrites Message.
TRelayChannel::TEvent TRelayChannel::Read(const std::uint8_t* data, std::size_t size, std::size_t& taken) {
  taken = 0;
  if (Stage == TStage::Failed) return TEvent::Fault;
  if (Stage == TStage::Start) return Fail("data before the handshake began");
  while (taken < size) {
    const std::size_t step = std::min(Need - Filled, size - taken);
    std::memcpy(Message.data() + Filled, data + taken, step);
    Filled += step;
    taken += step;
    if (Filled == Need) {
      const TEvent event = Complete();
      if (event != TEvent::NeedMore) return event;
    }
  }
  return TEvent::NeedMore;
}

TRelayChannel::TEvent TRelayChannel::Complete() {
  switch (Stage) {
    case TStage::Hello:
      return OnHello();
    case TStage::Proof:
      return OnProof();
    case TStage::Answer:
      return OnAnswer();
    case TStage::FrameHeader:
      return OnFrameHeader();
    case TStage::FrameBody:
      return OnFrameBody();
    case TStage::Start:
    case TStage::Failed:
      break;
  }
  return Fail("message in no stage");
}

// The same two nonces under different labels give the client's proof, the relay's proof and the
// session key, and none of them can stand for another.
bool TRelayChannel::HandshakeTag(const char* label, TTag& tag) const {
  return HmacSha256(Key, {Text(label), RelayNonce, ClientNonce}, tag);
}

// The session's key, from both nonces: frames of another session do not pass.
bool TRelayChannel::StartSession() {
  TTag session;
  const bool ok = HandshakeTag(kSessionLabel, session) && SessionKey.Set(session);
  // The local copy of the derived key is zeroed whatever the outcome.
  session.fill(0);
  return ok;
}

// Client: the relay's hello arrived; answer it with our nonce and the proof of the key.
TRelayChannel::TEvent TRelayChannel::OnHello() {
  if (std::memcmp(Message.data(), kMagic, sizeof kMagic) != 0) return Fail("the other end is not a relay");
  // The version follows the magic at offset 4, and the nonce comes at offset 8.
  const std::uint32_t version = LoadU32(Message.data() + 4);
  if (version != kVersion) return Fail("relay protocol version " + std::to_string(version) + " is not ours (1)");
  std::memcpy(RelayNonce.data(), Message.data() + 8, kNonceSize);
  if (!Random(ClientNonce.data(), ClientNonce.size())) return Fail("no random bytes for the nonce");
  TTag proof;
  if (!HandshakeTag(kClientLabel, proof)) return Fail("HMAC failed");
  Append(Out, kMagic);
  AppendU32(Out, kVersion);
  Append(Out, ClientNonce);
  Append(Out, proof);
  Expect(TStage::Answer, kAnswerSize);
  return TEvent::NeedMore;
}

// Relay: the client's proof arrived.
TRelayChannel::TEvent TRelayChannel::OnProof() {
  if (std::memcmp(Message.data(), kMagic, sizeof kMagic) != 0) return Fail("not a relay client");
  const std::uint32_t version = LoadU32(Message.data() + 4);
  if (version != kVersion) return Fail("client protocol version " + std::to_string(version) + " is not ours (1)");
  std::memcpy(ClientNonce.data(), Message.data() + 8, kNonceSize);
  TTag given;
  std::memcpy(given.data(), Message.data() + 8 + kNonceSize, kTagSize);
  TTag expected;
  if (!HandshakeTag(kClientLabel, expected)) return Fail("HMAC failed");
  if (!TagsEqual(given, expected)) {
    AppendU32(Out, kRefused);
    // A zero tag pads the refusal to the size of an accepted answer, so the client's fixed-size
    // read completes.
    Append(Out, TTag{});
    return Fail("wrong key");
  }
  TTag proof;
  // The relay proves the key under the server label, so its proof cannot be the client's echoed
  // back.
  if (!HandshakeTag(kServerLabel, proof) || !StartSession()) return Fail("HMAC failed");
  AppendU32(Out, kAccepted);
  Append(Out, proof);
  Expect(TStage::FrameHeader, kFrameHeaderSize);
  return TEvent::Authenticated;
}

// Client: the relay's answer to our proof arrived.
TRelayChannel::TEvent TRelayChannel::OnAnswer() {
  const std::uint32_t status = LoadU32(Message.data());
  if (status == kRefused) {
    Fail("the relay refused our key");
    // Refused rather than Fault lets the caller tell a wrong key apart, though the stage is Failed
    // all the same.
    return TEvent::Refused;
  }
  if (status != kAccepted) return Fail("unknown answer " + std::to_string(status) + " to our proof");
  TTag given;
  std::memcpy(given.data(), Message.data() + 4, kTagSize);
  TTag expected;
  if (!HandshakeTag(kServerLabel, expected)) return Fail("HMAC failed");
  if (!TagsEqual(given, expected)) return Fail("the relay does not hold our key");
  if (!StartSession()) return Fail("HMAC failed");
  Expect(TStage::FrameHeader, kFrameHeaderSize);
  return TEvent::Authenticated;
}

TRelayChannel::TEvent TRelayChannel::OnFrameHeader() {
  Type = LoadU32(Message.data());
  Length = LoadU32(Message.data() + 4);
  if (Role == TRole::Relay ? !RequestType(Type) : !AnswerType(Type)) {
    return Fail("frame of unknown type " + std::to_string(Type));
  }
  // The length is bounded before Expect resizes Message to fit the frame.
  if (Length > kMaxPayload) {
    return Fail("frame of " + std::to_string(Length) + " bytes announced (at most " + std::to_string(kMaxPayload) +
                ")");
  }
  Expect(TStage::FrameBody, kFrameHeaderSize + Length + kTagSize);
  // Example: Length 100 needs header plus 100 plus tag bytes; counting starts after the header so
  // that the header stays in Message for the tag check.
  Filled = kFrameHeaderSize;  // the header stays in front of the payload
  return TEvent::NeedMore;
}

TRelayChannel::TEvent TRelayChannel::OnFrameBody() {
  const std::span<const std::uint8_t> header(Message.data(), kFrameHeaderSize);
  const std::span<const std::uint8_t> payload(Message.data() + kFrameHeaderSize, Length);
  TTag given;
  std::memcpy(given.data(), Message.data() + kFrameHeaderSize + Length, kTagSize);
  TTag expected;
  // The expected tag uses the peer's direction, so a frame reflected back to its sender fails.
  const std::uint8_t direction = Role == TRole::Relay ? kClientDirection : kRelayDirection;
  // ReadFrames as sequence makes a dropped, reordered or replayed frame fail its tag.
  if (!FrameTag(direction, ReadFrames, header, payload, expected)) return Fail("HMAC failed");
  if (!TagsEqual(given, expected)) return Fail("frame " + std::to_string(ReadFrames) + " has a wrong tag");
  ++ReadFrames;
  // The payload stays where it is until the next Read; the next header goes in front of it.
  Stage = TStage::FrameHeader;
  Need = kFrameHeaderSize;
  Filled = 0;
  return TEvent::Frame;
}

std::span<const std::uint8_t> TRelayChannel::Payload() const {
  // Empty before any frame header has sized Message.
  if (Message.size() < kFrameHeaderSize + Length) return {};
  return {Message.data() + kFrameHeaderSize, Length};
}

bool TRelayChannel::FrameTag(std::uint8_t direction, std::uint64_t sequence, std::span<const std::uint8_t> header,
                             std::span<const std::uint8_t> payload, TTag& tag) const {
  std::uint8_t prefix[9];
  prefix[0] = direction;
  for (int i = 0; i < 8; ++i)
    prefix[1 + i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  return SessionKey.Tag({prefix, header, payload}, tag);
}

bool TRelayChannel::SendFrame(std::uint32_t type, std::span<const std::uint8_t> payload) {
  // Nothing is framed before authentication or beyond kMaxPayload.
  if (!IsAuthenticated() || payload.size() > kMaxPayload) return false;
  std::uint8_t header[kFrameHeaderSize];
  StoreU32(header, type);
  StoreU32(header + 4, static_cast<std::uint32_t>(payload.size()));
  const std::uint8_t direction = Role == TRole::Relay ? kRelayDirection : kClientDirection;
  TTag tag;
  if (!FrameTag(direction, SentFrames, header, payload, tag)) return false;
  // The sequence advances only for a frame actually queued, keeping both ends' counts in step.
  ++SentFrames;
  Out.reserve(Out.size() + kFrameHeaderSize + payload.size() + kTagSize);
  Append(Out, header);
  Append(Out, payload);
  Append(Out, tag);
  return true;
}

void TRelayChannel::Sent(std::size_t count) {
  // Drops `count` bytes from the front of Out, clamped to what it holds.
  Out.erase(Out.begin(), Out.begin() + static_cast<std::ptrdiff_t>(std::min(count, Out.size())));
}

}  // namespace corvandel
