#pragma once

// A client linked to a module emulator through the loopback transport, as most simulator-link tests
// need it.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"

namespace corvandel {

class LoopbackLinkTest : public ::testing::Test {
 protected:
  LoopbackLinkTest() : Transport(Emulator), Link(Transport) {}

  void OpenLink() {
    std::uint32_t code = 99;
    ASSERT_TRUE(Link.Open(0, code)) << fsuipc::CodeName(code);
    ASSERT_EQ(code, fsuipc::kCodeOk);
  }

  // Captures the block exactly as the module saw it, after execution.
  void CaptureBlocks() {
    Emulator.SetAfterExecute(
        [this](std::uint8_t* block, std::size_t size) { Blocks.emplace_back(block, block + size); });
  }

  TModuleEmulator Emulator;
  TLoopbackTransport Transport;
  TFSUIPC Link;
  std::vector<std::vector<std::uint8_t>> Blocks;
};

// Little-endian bytes of a 32-bit value.
inline std::vector<std::uint8_t> Le32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

}  // namespace corvandel
