// Two ways a request block goes wrong: a block the module receives (validation and execution by the
// module emulator), and a reply a hostile module rewrote before the client walks it.
// The first input byte chooses: even = module side, odd = client side.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"
#include "simlink/WireBytes.h"

namespace {

using namespace corvandel;
using namespace corvandel::fsuipc;
using corvandel::wire::LoadU32;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The module side: whatever the block holds, a refused block changes nothing, and an executed block
// keeps every header as it was.
void ModuleSide(const std::uint8_t* data, std::size_t size) {
  static TModuleEmulator emulator;  // its offset space carries over from input to input
  emulator.SetLogging(true);
  emulator.ClearLog();
  emulator.SetAfterWrite([](std::uint32_t offset, std::uint32_t length) {
    Check(static_cast<std::uint64_t>(offset) + length <= TModuleEmulator::kSpaceSize);
  });
  size = std::min(size, kBlockSize);
  std::vector<std::uint8_t> block(data, data + size);  // exact size: nothing past it is touched
  const std::vector<std::uint8_t> before = block;
  std::vector<std::uint8_t> space(emulator.Space(), emulator.Space() + TModuleEmulator::kSpaceSize);

  std::size_t used = 0;
  const TBlockFault fault = TModuleEmulator::Validate(block.data(), block.size(), &used);
  const std::uint32_t result = emulator.Execute(block.empty() ? nullptr : block.data(), block.size());
  Check((result == kModuleSuccess) == (fault == TBlockFault::None));
  if (fault != TBlockFault::None) {
    Check(block == before);
    Check(std::memcmp(space.data(), emulator.Space(), space.size()) == 0);
    Check(emulator.WriteLog().empty() && emulator.ReadLog().empty());
    return;
  }
  Check(used <= block.size());
  // Walk again: headers unchanged, bytes after the terminator unchanged.
  std::size_t pos = 0;
  while (LoadU32(block.data() + pos) != kEndKind) {
    const std::uint32_t kind = LoadU32(block.data() + pos);
    Check(std::memcmp(block.data() + pos, before.data() + pos, kind == kReadKind ? 16 : 12) == 0);
    pos += (kind == kReadKind ? 16 : 12) + LoadU32(block.data() + pos + 8);
  }
  Check(pos + 4 == used);
  Check(std::equal(block.begin() + static_cast<std::ptrdiff_t>(used), block.end(),
                   before.begin() + static_cast<std::ptrdiff_t>(used)));
}

// The client side: the input queues up to 32 requests, then overwrites part of the executed block.
// Every read lands in a heap buffer of exactly its size, so an over-long copy is caught.
void ClientSide(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  TModuleEmulator emulator;
  TLoopbackTransport transport(emulator);
  TFSUIPC link(transport);
  if (link.Open(0) != kCodeOk) std::abort();

  std::size_t at = 0;
  auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
  const int count = next() % 33;
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
  for (int i = 0; i < count && at < size; ++i) {
    const std::uint8_t shape = next();
    const std::uint32_t offset = static_cast<std::uint32_t>(next() | (next() << 8));
    const std::uint32_t length = shape & 0x3F;
    if (shape & 0x80) {
      std::uint8_t source[64] = {};
      link.Write(offset, length, source);
    } else {
      buffers.push_back(length > 0 ? std::make_unique<std::uint8_t[]>(length) : nullptr);
      link.Read(offset, length, (shape & 0x40) ? nullptr : buffers.back().get());
    }
  }
  // The rest: where to write into the block, and what.
  const std::size_t target =
      (static_cast<std::size_t>(next()) | (static_cast<std::size_t>(next()) << 8)) % kBlockSize;
  const std::vector<std::uint8_t> overwrite(data + at, data + size);
  emulator.SetAfterExecute([&](std::uint8_t* block, std::size_t blockSize) {
    const std::size_t length = std::min(overwrite.size(), blockSize - target);
    if (length > 0) std::memcpy(block + target, overwrite.data(), length);
  });
  std::uint32_t code = 0;
  const bool queued = link.QueuedBytes() > 0;
  const bool processed = link.Process(code);
  // The module may refuse what the input queued (an offset past its space); nothing else may fail.
  Check(queued ? (processed || code == kCodeModuleRefused) : code == kCodeNothingQueued);
  Check(link.QueuedBytes() == 0);
  link.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    ModuleSide(data + 1, size - 1);
  } else {
    ClientSide(data + 1, size - 1);
  }
  return 0;
}
