/*
 * Turns the relay's exchange messages into the module's request blocks and back, and parses a
 * HOST:PORT address. The client's ExchangePayload sends a block without the read data areas. The
 * relay's ParseExchangeRequest rebuilds the full block with zeroed read areas and passes it
 * through the module emulator's validator. After the module runs, ExchangedPayload returns the
 * outcome with either the read data alone or the whole executed block, and the client's
 * TakeReplies writes that back into its own block.
 */
#include "simlink/RelayProtocol.h"

#include <algorithm>
#include <charconv>

#include "simlink/TModuleEmulator.h"
#include "simlink/WireBytes.h"

namespace corvandel::relay {

using wire::LoadU32;
using wire::StoreU32;

// Maps a wire number to the module's window class name; any other number gives nullptr, which
// callers treat as unknown.
const char* WindowClassName(std::uint32_t windowClass) {
  switch (windowClass) {
    case static_cast<std::uint32_t>(TWindowClass::Module):
      return fsuipc::kModuleWindowClass;
    case static_cast<std::uint32_t>(TWindowClass::Fallback):
      return fsuipc::kFallbackWindowClass;
    default:
      return nullptr;
  }
}

// The reverse of WindowClassName, found by trying each number below kWindowClassCount in turn.
bool WindowClassNumber(const std::string& name, std::uint32_t& windowClass) {
  for (std::uint32_t number = 0; number < kWindowClassCount; ++number) {
    if (name == WindowClassName(number)) {
      windowClass = number;
      return true;
    }
  }
  return false;
}

bool ParseExchangeRequest(const std::uint8_t* payload, std::size_t size, TExchangeRequest& request,
                          std::string& error) {
  // The smallest request is the header with a terminator straight after it.
  if (size < kExchangeHeaderSize + fsuipc::kTerminatorSize) {
    error = "exchange request too short (" + std::to_string(size) + " bytes)";
    return false;
  }
  request.WindowClass = LoadU32(payload);
  request.TimeOutMs = LoadU32(payload + 4);
  if (WindowClassName(request.WindowClass) == nullptr) {
    error = "unknown window class " + std::to_string(request.WindowClass);
    return false;
  }
  // Put the block back together, record by record, never past the request limit.
  std::vector<std::uint8_t>& block = request.Block;
  block.clear();
  const std::uint8_t* at = payload + kExchangeHeaderSize;
  const std::uint8_t* const end = payload + size;
  // Returns true and sets `error` when `more` bytes, plus room for the terminator still to come,
  // would go past kRequestLimit. It is checked before each record is appended, so the block never
  // grows past the limit.
  const auto tooLarge = [&](std::size_t more) {
    if (block.size() + more + fsuipc::kTerminatorSize <= fsuipc::kRequestLimit) return false;
    error = "request block exceeds the limit of " + std::to_string(fsuipc::kRequestLimit) + " bytes";
    return true;
  };
  for (;;) {
    // Running out of bytes before a terminator record is refused, not taken as an implied end.
    if (end - at < static_cast<std::ptrdiff_t>(fsuipc::kTerminatorSize)) {
      error = std::string("request block refused: ") + BlockFaultName(TBlockFault::NoTerminator);
      return false;
    }
    const std::uint32_t kind = LoadU32(at);
    // The terminator is copied too, so the rebuilt block ends the way the module expects.
    if (kind == fsuipc::kEndKind) {
      block.insert(block.end(), at, at + fsuipc::kTerminatorSize);
      at += fsuipc::kTerminatorSize;
      break;
    }
    if (kind != fsuipc::kReadKind && kind != fsuipc::kWriteKind) {
      error = std::string("request block refused: ") + BlockFaultName(TBlockFault::BadKind);
      return false;
    }
    const std::size_t header = kind == fsuipc::kReadKind ? fsuipc::kReadHeaderSize : fsuipc::kWriteHeaderSize;
    if (static_cast<std::size_t>(end - at) < header) {
      error = std::string("request block refused: ") + BlockFaultName(TBlockFault::HeaderPastBlock);
      return false;
    }
    const std::uint32_t dataSize = LoadU32(at + fsuipc::kSizeField);
    if (tooLarge(header + static_cast<std::size_t>(dataSize))) return false;
    block.insert(block.end(), at, at + header);
    at += header;
    if (kind == fsuipc::kReadKind) {
      // A read arrives as its header alone, so its data area of dataSize bytes is made here,
      // zero-filled; the limit check above has already counted it.
      block.resize(block.size() + dataSize, 0);
    } else {
      // A write carries its data on the wire; fewer bytes left than its size field claims is
      // refused.
      if (static_cast<std::size_t>(end - at) < dataSize) {
        error = std::string("request block refused: ") + BlockFaultName(TBlockFault::DataPastBlock);
        return false;
      }
      block.insert(block.end(), at, at + dataSize);
      at += dataSize;
    }
  }
  // For example, a 40-byte payload whose terminator ends at byte 36 is refused for its 4 extra
  // bytes.
  if (at != end) {
    error = "request block has " + std::to_string(end - at) + " bytes after its terminator";
    return false;
  }
  // What the module gets is what its own validator accepts.
  std::size_t used = 0;
  const TBlockFault fault = TModuleEmulator::Validate(block.data(), block.size(), &used);
  // The validator must also consume the whole block; a block it reads only in part is refused as
  // well.
  if (fault != TBlockFault::None || used != block.size()) {
    error = std::string("request block refused: ") + BlockFaultName(fault);
    return false;
  }
  return true;
}

std::vector<std::uint8_t> ExchangePayload(std::uint32_t windowClass, std::uint32_t timeOutMs,
                                          const std::uint8_t* block, std::size_t blockSize) {
  std::vector<std::uint8_t> payload(kExchangeHeaderSize);
  payload.reserve(kExchangeHeaderSize + blockSize);
  StoreU32(payload.data(), windowClass);
  StoreU32(payload.data() + 4, timeOutMs);
  std::size_t at = 0;
  while (at + fsuipc::kTerminatorSize <= blockSize) {
    const std::uint32_t kind = LoadU32(block + at);
    const std::size_t header = kind == fsuipc::kReadKind ? fsuipc::kReadHeaderSize : fsuipc::kWriteHeaderSize;
    // A record of unknown kind, or one whose header or data would run past blockSize, ends the
    // walk; the records before it are still sent, and the terminator below closes the payload.
    if ((kind != fsuipc::kReadKind && kind != fsuipc::kWriteKind) || header > blockSize - at) break;
    const std::size_t length = header + LoadU32(block + at + fsuipc::kSizeField);
    if (length > blockSize - at) break;
    // A read goes as its header alone: the data area is the module's to fill.
    payload.insert(payload.end(), block + at, block + at + (kind == fsuipc::kReadKind ? header : length));
    at += length;
  }
  // The terminator goes out as kTerminatorSize zero bytes, whatever the block held at that point.
  payload.insert(payload.end(), fsuipc::kTerminatorSize, 0);
  return payload;
}

namespace {

// Calls `onRecord(at, kind, header, dataSize)` for each record of a block the validator accepted,
// `at` being where the record starts; stops early when it returns false. False when stopped.
template <typename TOnRecord>
bool WalkRecords(const std::uint8_t* block, std::size_t size, TOnRecord onRecord) {
  std::size_t at = 0;
  while (at + fsuipc::kTerminatorSize <= size) {
    const std::uint32_t kind = LoadU32(block + at);
    if (kind == fsuipc::kEndKind) return true;
    const std::size_t header = kind == fsuipc::kReadKind ? fsuipc::kReadHeaderSize : fsuipc::kWriteHeaderSize;
    // A header that would run past the end stops the walk as failed.
    if (header > size - at) return false;
    const std::uint32_t dataSize = LoadU32(block + at + fsuipc::kSizeField);
    if (!onRecord(at, kind, header, dataSize)) return false;
    at += header + dataSize;
  }
  // Reached when the block ends without a terminator record.
  return false;
}

}  // namespace

std::vector<std::uint8_t> ExchangedPayload(const TSendOutcome& outcome, std::span<const std::uint8_t> request,
                                           const std::uint8_t* executed, std::size_t executedSize) {
  // Data goes back only when the message was delivered and the module reported success; otherwise
  // the payload is the three outcome words alone.
  const bool withReplies = outcome.Delivered && outcome.Result == fsuipc::kModuleSuccess;
  // Room for the form word is made now; it is filled in once the walk below shows which form is
  // used.
  std::vector<std::uint8_t> payload(kExchangedHeaderSize + (withReplies ? kRepliesFormSize : 0));
  StoreU32(payload.data(), outcome.Delivered ? 1 : 0);
  StoreU32(payload.data() + 4, outcome.Result);
  StoreU32(payload.data() + 8, outcome.LastError);
  if (!withReplies) return payload;
  payload.reserve(payload.size() + executedSize);

  // The read data areas alone, while every record header came back as the client sent it.
  const std::uint8_t* sent = request.size() >= kExchangeHeaderSize ? request.data() + kExchangeHeaderSize : nullptr;
  const std::uint8_t* const sentEnd = request.data() + request.size();
  const bool unchanged =
      sent != nullptr && WalkRecords(executed, executedSize,
                                     [&](std::size_t at, std::uint32_t kind, std::size_t header, std::uint32_t size) {
                                       // On the wire a read took only its header and a write took
                                       // its header and data, so `sent` steps by that length to
                                       // stay in line with the executed record.
                                       const std::size_t sentLength = kind == fsuipc::kReadKind ? header : header + size;
                                       if (static_cast<std::size_t>(sentEnd - sent) < sentLength ||
                                           !std::equal(sent, sent + header, executed + at)) {
                                         return false;
                                       }
                                       sent += sentLength;
                                       if (kind == fsuipc::kReadKind) {
                                         payload.insert(payload.end(), executed + at + header,
                                                        executed + at + header + size);
                                       }
                                       return true;
                                     });
  if (unchanged) {
    StoreU32(payload.data() + kExchangedHeaderSize, kReadsOnly);
  } else {
    // Resizing drops any read data the walk appended before it stopped, keeping only the outcome
    // words and the form word.
    payload.resize(kExchangedHeaderSize + kRepliesFormSize);
    StoreU32(payload.data() + kExchangedHeaderSize, kWholeBlock);
    payload.insert(payload.end(), executed, executed + executedSize);
  }
  return payload;
}

// `used` is the length of the client's own block; a whole-block reply must have exactly that
// length.
bool TakeReplies(std::span<const std::uint8_t> replies, std::uint8_t* block, std::size_t used) {
  if (replies.size() < kRepliesFormSize) return false;
  const std::uint32_t form = LoadU32(replies.data());
  const std::span<const std::uint8_t> data = replies.subspan(kRepliesFormSize);
  if (form == kWholeBlock) {
    if (data.size() != used) return false;
    std::copy(data.begin(), data.end(), block);
    return true;
  }
  if (form != kReadsOnly) return false;
  // The client's own block tells where each reply goes; they must fill it exactly.
  std::size_t wanted = 0;
  // A first walk sums the read sizes, so nothing is copied unless the replies fill exactly those
  // areas; for example, reads of 4 and 8 bytes need 12 bytes of data.
  if (!WalkRecords(block, used, [&](std::size_t, std::uint32_t kind, std::size_t, std::uint32_t size) {
        if (kind == fsuipc::kReadKind) wanted += size;
        return true;
      }) ||
      wanted != data.size()) {
    return false;
  }
  const std::uint8_t* from = data.data();
  // The result is not checked, because the same walk over the same block already succeeded above.
  WalkRecords(block, used, [&](std::size_t at, std::uint32_t kind, std::size_t header, std::uint32_t size) {
    if (kind == fsuipc::kReadKind) {
      std::copy(from, from + size, block + at + header);
      from += size;
    }
    return true;
  });
  return true;
}

// Splits HOST:PORT, with an IPv6 host in brackets; a missing port gives defaultPort. For example
// "[::1]:9137" gives host "::1" and port 9137, "simpc" gives the default port, and "a:b:1" is
// refused.
bool ParseHostPort(const std::string& text, std::string& host, std::uint16_t& port, std::string& error,
                   std::uint16_t defaultPort) {
  std::string portText;
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) {
      error = "\"" + text + "\": missing ']' after the IPv6 address";
      return false;
    }
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') {
        error = "\"" + text + "\": expected ':' and a port after ']'";
        return false;
      }
      portText = text.substr(close + 2);
      if (portText.empty()) {
        error = "\"" + text + "\": the port is missing after ':'";
        return false;
      }
    }
  } else {
    const std::size_t colon = text.rfind(':');
    // More than one colon outside brackets means an IPv6 address without brackets, which is
    // refused.
    if (colon != std::string::npos && text.find(':') != colon) {
      error = "\"" + text + "\": write an IPv6 address in brackets, as [::1]:" + std::to_string(defaultPort);
      return false;
    }
    // With no colon, substr(0, npos) takes the whole text as the host.
    host = text.substr(0, colon);
    if (colon != std::string::npos) {
      portText = text.substr(colon + 1);
      if (portText.empty()) {
        error = "\"" + text + "\": the port is missing after ':'";
        return false;
      }
    }
  }
  if (host.empty()) {
    error = "\"" + text + "\": the host is missing";
    return false;
  }
  for (unsigned char c : host) {
    // Spaces, control characters and non-ASCII bytes are refused in the host.
    if (c <= ' ' || c >= 0x7F) {
      error = "\"" + text + "\": the host name holds a character that cannot be in one";
      return false;
    }
  }
  port = defaultPort;
  if (!portText.empty()) {
    unsigned value = 0;
    const auto result = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    // from_chars must consume every character and the value must fit in 16 bits, so "70000" and
    // "80x" are both refused while "0" is allowed.
    if (result.ec != std::errc() || result.ptr != portText.data() + portText.size() || value > 65535) {
      error = "\"" + text + "\": the port must be a number from 0 to 65535";
      return false;
    }
    port = static_cast<std::uint16_t>(value);
  }
  return true;
}

}  // namespace corvandel::relay
