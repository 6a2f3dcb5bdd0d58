#include "simlink/RelayProtocol.h"

#include <algorithm>
#include <charconv>

#include "simlink/TModuleEmulator.h"

namespace corvandel::relay {

using fsuipc::LoadU32;
using fsuipc::StoreU32;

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
  if (size < kExchangeHeaderSize + fsuipc::kTerminatorSize) {
    error = "exchange request too short (" + std::to_string(size) + " bytes)";
    return false;
  }
  request.WindowClass = LoadU32(payload);
  request.TimeOutMs = LoadU32(payload + 4);
  request.Block = payload + kExchangeHeaderSize;
  request.BlockSize = size - kExchangeHeaderSize;
  if (WindowClassName(request.WindowClass) == nullptr) {
    error = "unknown window class " + std::to_string(request.WindowClass);
    return false;
  }
  if (request.BlockSize > fsuipc::kRequestLimit) {
    error = "request block of " + std::to_string(request.BlockSize) + " bytes exceeds the limit of " +
            std::to_string(fsuipc::kRequestLimit);
    return false;
  }
  std::size_t used = 0;
  const TBlockFault fault = TModuleEmulator::Validate(request.Block, request.BlockSize, &used);
  if (fault != TBlockFault::None) {
    error = std::string("request block refused: ") + BlockFaultName(fault);
    return false;
  }
  if (used != request.BlockSize) {
    error = "request block has " + std::to_string(request.BlockSize - used) + " bytes after its terminator";
    return false;
  }
  return true;
}

std::vector<std::uint8_t> ExchangePayload(std::uint32_t windowClass, std::uint32_t timeOutMs,
                                          const std::uint8_t* block, std::size_t blockSize) {
  std::vector<std::uint8_t> payload(kExchangeHeaderSize + blockSize);
  StoreU32(payload.data(), windowClass);
  StoreU32(payload.data() + 4, timeOutMs);
  if (blockSize > 0) std::copy(block, block + blockSize, payload.begin() + kExchangeHeaderSize);
  return payload;
}

std::vector<std::uint8_t> ExchangedPayload(const TSendOutcome& outcome, const std::uint8_t* block,
                                           std::size_t blockSize) {
  const bool withBlock = outcome.Delivered && outcome.Result == fsuipc::kModuleSuccess;
  std::vector<std::uint8_t> payload(kExchangedHeaderSize + (withBlock ? blockSize : 0));
  StoreU32(payload.data(), outcome.Delivered ? 1 : 0);
  StoreU32(payload.data() + 4, outcome.Result);
  StoreU32(payload.data() + 8, outcome.LastError);
  if (withBlock && blockSize > 0) std::copy(block, block + blockSize, payload.begin() + kExchangedHeaderSize);
  return payload;
}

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
    if (colon != std::string::npos && text.find(':') != colon) {
      error = "\"" + text + "\": write an IPv6 address in brackets, as [::1]:" + std::to_string(defaultPort);
      return false;
    }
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
    if (c <= ' ' || c >= 0x7F) {
      error = "\"" + text + "\": the host name holds a character that cannot be in one";
      return false;
    }
  }
  port = defaultPort;
  if (!portText.empty()) {
    unsigned value = 0;
    const auto result = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (result.ec != std::errc() || result.ptr != portText.data() + portText.size() || value > 65535) {
      error = "\"" + text + "\": the port must be a number from 0 to 65535";
      return false;
    }
    port = static_cast<std::uint16_t>(value);
  }
  return true;
}

}  // namespace corvandel::relay
