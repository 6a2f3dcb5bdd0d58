#pragma once

// The network relay's protocol: a TCP connection on which the client first proves that it holds the
// relay's pre-shared key, then sends request frames that the relay answers, one answer per request.
//
// Handshake (all integers 32-bit little-endian):
//   relay  -> client  hello:   "CVRL", version, relay nonce (32 random bytes)
//   client -> relay   proof:   "CVRL", version, client nonce (32 random bytes),
//                              HMAC-SHA256(key, "corvandel-relay client" | relay nonce | client nonce)
//   relay  -> client  answer:  status (0 accepted, 1 refused),
//                              HMAC-SHA256(key, "corvandel-relay server" | relay nonce | client nonce)
//                              (zeros when refused)
// Both sides bring a fresh nonce, so a recorded handshake proves nothing on a new connection, and
// the client knows it reached the relay that holds the key. Nothing but the handshake is read before
// the proof checked out.
//
// Frames after the handshake: type, payload length, payload, and a 32-byte tag
//   HMAC-SHA256(session key, direction | 64-bit sequence number | type | length | payload)
// with session key = HMAC-SHA256(key, "corvandel-relay session" | relay nonce | client nonce), the
// direction 'C' (client to relay) or 'R' (relay to client) and each direction counting its frames
// from 0. A frame that was changed, replayed, dropped or reordered fails its tag.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPCTransport.h"

namespace corvandel::relay {

inline constexpr std::uint16_t kDefaultPort = 9137;
inline constexpr const char* kDefaultListenAddress = "127.0.0.1";

inline constexpr std::uint8_t kMagic[4] = {'C', 'V', 'R', 'L'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 32;
inline constexpr std::size_t kTagSize = 32;

inline constexpr std::size_t kHelloSize = 4 + 4 + kNonceSize;
inline constexpr std::size_t kProofSize = 4 + 4 + kNonceSize + kTagSize;
inline constexpr std::size_t kAnswerSize = 4 + kTagSize;
inline constexpr std::uint32_t kAccepted = 0;
inline constexpr std::uint32_t kRefused = 1;

inline constexpr const char* kClientLabel = "corvandel-relay client";
inline constexpr const char* kServerLabel = "corvandel-relay server";
inline constexpr const char* kSessionLabel = "corvandel-relay session";
inline constexpr std::uint8_t kClientDirection = 'C';
inline constexpr std::uint8_t kRelayDirection = 'R';

// Frame types. Requests from the client:
//   FindWindow  payload: window class (u32, TWindowClass)        answer WindowFound
//   Exchange    payload: window class, time-out in ms (u32),      answer Exchanged
//                        the request block up to and including its terminator, each read record
//                        without its data area (the module fills it; the relay puts it back zeroed)
// Answers from the relay:
//   WindowFound payload: found (u32, 0 or 1), the module instance behind the window (u64): a number
//                        that changes when another module serves in the window's place (for a module
//                        that lives in the relay's process, when the relay starts again), so that a
//                        client that connects again and meets another number knows its module is
//                        gone. An exchange on a connection whose window question found an instance
//                        that has gone since is answered "not delivered" with kErrorWindowGone,
//                        without reaching the module.
//   Exchanged   payload: delivered (u32), the module's result (u32), the system's error (u32), and
//                        when delivered with success the replies: a form (u32) and either the data
//                        areas of the read records in block order (ReadsOnly: the module left every
//                        record header as it was) or the executed block, whole (WholeBlock)
inline constexpr std::uint32_t kFindWindow = 1;
inline constexpr std::uint32_t kExchange = 2;
inline constexpr std::uint32_t kWindowFound = 0x81;
inline constexpr std::uint32_t kExchanged = 0x82;

inline constexpr std::size_t kWindowFoundSize = 12;  // found, instance
inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::size_t kExchangeHeaderSize = 8;   // class, time-out
inline constexpr std::size_t kExchangedHeaderSize = 12;  // delivered, result, error
inline constexpr std::size_t kRepliesFormSize = 4;
inline constexpr std::uint32_t kReadsOnly = 0;
inline constexpr std::uint32_t kWholeBlock = 1;
// The largest payload either side accepts: an answer carrying the largest batch.
inline constexpr std::size_t kMaxPayload = kExchangedHeaderSize + kRepliesFormSize + fsuipc::kRequestLimit;

// The module's windows the relay talks to, by number on the wire.
enum class TWindowClass : std::uint32_t { Module = 0, Fallback = 1 };
inline constexpr std::uint32_t kWindowClassCount = 2;
// The class name of a number on the wire; null for any other number.
const char* WindowClassName(std::uint32_t windowClass);
// The number of a class name; false for any other name.
bool WindowClassNumber(const std::string& name, std::uint32_t& windowClass);

using TKey = std::array<std::uint8_t, kKeySize>;
using TNonce = std::array<std::uint8_t, kNonceSize>;
using TTag = std::array<std::uint8_t, kTagSize>;

// An exchange request as the relay reads it from a frame's payload.
struct TExchangeRequest {
  std::uint32_t WindowClass = 0;
  std::uint32_t TimeOutMs = 0;
  std::vector<std::uint8_t> Block;  // the whole request block, read data areas zeroed
};
// Reads an exchange request and puts its block back together; the block must then pass the module
// emulator's validator (kinds, sizes, offsets, terminator) and stay within the request limit, and the
// payload must end with it. False with the reason in `error`.
bool ParseExchangeRequest(const std::uint8_t* payload, std::size_t size, TExchangeRequest& request,
                          std::string& error);

// The payload of an exchange request for a block the validator accepts, `blockSize` bytes up to and
// including its terminator.
std::vector<std::uint8_t> ExchangePayload(std::uint32_t windowClass, std::uint32_t timeOutMs,
                                          const std::uint8_t* block, std::size_t blockSize);
// The answer to an exchange of `request` (the request's payload as it came): the outcome, and when
// the module executed the block, its replies.
std::vector<std::uint8_t> ExchangedPayload(const TSendOutcome& outcome, std::span<const std::uint8_t> request,
                                           const std::uint8_t* executed, std::size_t executedSize);
// Puts the replies of an Exchanged payload (what follows its header) into the client's block, the
// `used` bytes it sent; false, with the block untouched, when they do not fit that block.
bool TakeReplies(std::span<const std::uint8_t> replies, std::uint8_t* block, std::size_t used);

// "HOST:PORT", "HOST" (default port), "[IPv6]:PORT"; false with a reason for anything else.
bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port, std::string& error,
                   std::uint16_t defaultPort = kDefaultPort);

}  // namespace corvandel::relay
