/*
 * Plays the module's side of the link on an in-process 64 KiB byte array. Execute first runs
 * Validate over the whole block. Only then does it walk the block a second time, relying on the
 * proven terminator and bounds: reads are filled from the space and writes are stored into it.
 * Around each record it refreshes the version words before reads, restores the signature and the
 * any-pressed hot-key byte after writes, and calls the optional hooks and the request log.
 * Transports draw one injected outcome per message from TakeSendFailure, where planned outcomes
 * are used up before the FailSends setting.
 */
#include "simlink/TModuleEmulator.h"

#include <algorithm>
#include <cstring>

#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/WireBytes.h"
#include "simlink/WireFormat.h"

namespace corvandel {

using namespace fsuipc;
using wire::LoadU32;
using wire::StoreU32;

namespace {

// What the emulated module reports unless told otherwise: a module newer than the oldest one the
// client accepts, and the signature with simulator version 7.
constexpr std::uint32_t kDefaultModuleVersion = 0x39990000;
constexpr std::uint32_t kDefaultSimulatorVersionWord = (kSimulatorSignature << 16) | 7u;
constexpr std::int32_t kDefaultHotKeySlots = 56;

// True when the non-empty range [offset, offset + size) shares a byte with [begin, end); the sum
// is taken in 64 bits so a range near the top cannot wrap. For begin 12 and end 16, offset 10 size
// 4 overlaps (10 < 16 and 12 < 14), while offset 8 size 4 does not (12 < 12 fails).
bool Overlaps(std::uint32_t offset, std::uint32_t size, std::uint32_t begin, std::uint32_t end) {
  return size > 0 && offset < end && begin < static_cast<std::uint64_t>(offset) + size;
}

}  // namespace

const char* BlockFaultName(TBlockFault fault) {
  switch (fault) {
    case TBlockFault::None:
      return "None";
    case TBlockFault::BadKind:
      return "BadKind";
    case TBlockFault::HeaderPastBlock:
      return "HeaderPastBlock";
    case TBlockFault::DataPastBlock:
      return "DataPastBlock";
    case TBlockFault::OffsetPastSpace:
      return "OffsetPastSpace";
    case TBlockFault::NoTerminator:
      return "NoTerminator";
  }
  return "Unknown";
}

TModuleEmulator::TModuleEmulator()
    : ModuleVersion(kDefaultModuleVersion),
      SimulatorVersionWord(kDefaultSimulatorVersionWord),
      WindowClass(kModuleWindowClass) {
  // The space starts with the version words and the slot count in place, so Peek sees them before
  // any block ran.
  StoreU32(Bytes.data() + fsoffset::kModuleVersion, ModuleVersion);
  StoreU32(Bytes.data() + fsoffset::kSimulatorVersion, SimulatorVersionWord);
  SetHotKeySlotCount(kDefaultHotKeySlots);
}

TBlockFault TModuleEmulator::Validate(const std::uint8_t* block, std::size_t size, std::size_t* used) {
  std::size_t pos = 0;
  for (;;) {
    // The first test keeps size - kTerminatorSize from wrapping; records that run right up to the
    // end of the block without a terminator land here.
    if (size < kTerminatorSize || pos > size - kTerminatorSize) return TBlockFault::NoTerminator;
    const std::uint32_t kind = LoadU32(block + pos + kKindField);
    if (kind == kEndKind) {
      if (used != nullptr) *used = pos + kTerminatorSize;
      return TBlockFault::None;
    }
    std::size_t header;
    if (kind == kReadKind) {
      header = kReadHeaderSize;
    } else if (kind == kWriteKind) {
      header = kWriteHeaderSize;
    } else {
      return TBlockFault::BadKind;
    }
    // size - pos cannot wrap: the terminator check above already proved pos <= size -
    // kTerminatorSize.
    if (header > size - pos) return TBlockFault::HeaderPastBlock;
    const std::uint32_t offset = LoadU32(block + pos + kOffsetField);
    const std::uint32_t dataSize = LoadU32(block + pos + kSizeField);
    if (dataSize > size - pos - header) return TBlockFault::DataPastBlock;
    // Summed in 64 bits so a huge size cannot wrap past the check; the second test catches a
    // zero-size record whose offset equals the space size, which the sum alone lets through.
    if (static_cast<std::uint64_t>(offset) + dataSize > kOffsetSpaceSize || offset >= kOffsetSpaceSize) {
      return TBlockFault::OffsetPastSpace;
    }
    pos += header + dataSize;
  }
}

std::uint32_t TModuleEmulator::Execute(std::uint8_t* block, std::size_t size) {
  LastFault = Validate(block, size);
  if (LastFault != TBlockFault::None) {
    ++Refused;
    return kRefused;
  }
  ++Batches;
  std::size_t pos = 0;
  // Needs no bounds checks: Validate already proved that every header and data area fits and that
  // a terminator ends the walk.
  for (std::uint32_t kind; (kind = LoadU32(block + pos + kKindField)) != kEndKind;) {
    const std::uint32_t offset = LoadU32(block + pos + kOffsetField);
    const std::uint32_t dataSize = LoadU32(block + pos + kSizeField);
    if (kind == kReadKind) {
      // Version words are refreshed before the hook runs, so a BeforeRead hook can still overwrite
      // them for this read.
      AnswerVersionWords(offset, dataSize);
      if (BeforeRead) BeforeRead(offset, dataSize);
      if (dataSize > 0) std::memcpy(block + pos + kReadHeaderSize, Bytes.data() + offset, dataSize);
      // Batches was raised before the walk, so the first executed block logs as batch 1.
      if (Logging) Reads.push_back(TLoggedRead{offset, dataSize, Batches});
      pos += kReadHeaderSize + dataSize;
    } else {
      const std::uint8_t* data = block + pos + kWriteHeaderSize;
      if (dataSize > 0) std::memcpy(Bytes.data() + offset, data, dataSize);
      if (Logging)
        Writes.push_back(TLoggedWrite{offset, std::vector<std::uint8_t>(data, data + dataSize), Batches});
      // Runs before the user hook, so AfterWrite sees the signature and the any-pressed byte
      // already restored.
      AfterModuleWrite(offset, dataSize);
      if (AfterWrite) AfterWrite(offset, dataSize);
      pos += kWriteHeaderSize + dataSize;
    }
  }
  if (AfterExecute) AfterExecute(block, size);
  return kModuleSuccess;
}

bool TModuleEmulator::Poke(std::uint32_t offset, const void* data, std::size_t size) {
  // Testing offset first keeps kSpaceSize - offset from wrapping; an empty range at offset
  // kSpaceSize is accepted and copies nothing.
  if (offset > kSpaceSize || size > kSpaceSize - offset) return false;
  if (size > 0) std::memcpy(Bytes.data() + offset, data, size);
  return true;
}

bool TModuleEmulator::Peek(std::uint32_t offset, void* data, std::size_t size) const {
  if (offset > kSpaceSize || size > kSpaceSize - offset) return false;
  if (size > 0) std::memcpy(data, Bytes.data() + offset, size);
  return true;
}

// The version words are the module's own: they are answered fresh for every read that touches them.
void TModuleEmulator::AnswerVersionWords(std::uint32_t offset, std::uint32_t size) {
  if (Overlaps(offset, size, fsoffset::kModuleVersion,
               fsoffset::kSimulatorVersion + fsoffset::kSimulatorVersionSize)) {
    StoreU32(Bytes.data() + fsoffset::kModuleVersion, ModuleVersion);
    StoreU32(Bytes.data() + fsoffset::kSimulatorVersion, SimulatorVersionWord);
  }
}

void TModuleEmulator::AfterModuleWrite(std::uint32_t offset, std::uint32_t size) {
  if (Overlaps(offset, size, fsoffset::kClientVersion,
               fsoffset::kClientVersion + fsoffset::kClientVersionSize)) {
    // The client's version shares its bytes with the signature half; the module keeps the signature.
    ClientVersion = wire::LoadU16(Bytes.data() + fsoffset::kClientVersion);
    StoreU32(Bytes.data() + fsoffset::kSimulatorVersion, SimulatorVersionWord);
  }
  // Only a write touching the active slots, [kHotKeySlots, HotKeySlot(active)), can change a
  // pressed byte, so only then is the any-pressed byte recomputed; with no active slots nothing is
  // checked.
  const std::int32_t active = ActiveHotKeySlots();
  if (active > 0 && Overlaps(offset, size, fsoffset::kHotKeySlots, fsoffset::HotKeySlot(active))) {
    UpdateHotKeyPressed();
  }
}

std::int32_t TModuleEmulator::ActiveHotKeySlots() const {
  // The reported count may be any value, but iteration uses it clamped: -5 gives 0 slots and a
  // count above kHotKeySlotLimit gives the limit.
  return std::clamp(HotKeySlotCount, 0, fsoffset::kHotKeySlotLimit);
}

void TModuleEmulator::SetHotKeySlotCount(std::int32_t count) {
  HotKeySlotCount = count;
  // The raw, unclamped count goes into the space, so clients read exactly what was set.
  wire::StoreI32(Bytes.data() + fsoffset::kHotKeySlotCount, count);
}

void TModuleEmulator::UpdateHotKeyPressed() {
  // The any-pressed byte becomes 1 when at least one active slot's pressed byte is non-zero, and 0
  // otherwise.
  std::uint8_t any = 0;
  for (std::int32_t i = 0; i < ActiveHotKeySlots(); ++i) {
    if (Bytes[fsoffset::HotKeySlot(i) + fsoffset::kHotKeyPressedByte] != 0) any = 1;
  }
  Bytes[fsoffset::kHotKeyPressedAny] = any;
}

bool TModuleEmulator::PressHotKey(std::uint8_t keyCode) {
  for (std::int32_t i = 0; i < ActiveHotKeySlots(); ++i) {
    const std::uint32_t slot = fsoffset::HotKeySlot(i);
    // Key code 0 marks a free slot and so never matches; only the first matching slot is pressed.
    if (keyCode != 0 && Bytes[slot + fsoffset::kHotKeyCodeByte] == keyCode) {
      Bytes[slot + fsoffset::kHotKeyPressedByte] = 1;
      UpdateHotKeyPressed();
      return true;
    }
  }
  return false;
}

std::uint8_t TModuleEmulator::HotKeySlotKey(std::int32_t index) const {
  // Out-of-range indices read as 0, the free-slot code.
  if (index < 0 || index >= fsoffset::kHotKeySlotLimit) return 0;
  return Bytes[fsoffset::HotKeySlot(index) + fsoffset::kHotKeyCodeByte];
}

void TModuleEmulator::OccupyHotKeySlot(std::int32_t index, std::uint8_t keyCode) {
  if (index < 0 || index >= fsoffset::kHotKeySlotLimit) return;
  wire::THotKeySlot::Registration(keyCode).Encode(Bytes.data() + fsoffset::HotKeySlot(index));
}

void TModuleEmulator::FailSends(TSendFailure failure, int count) {
  PlannedFailure = failure;
  // The count is dropped for None; a negative count is never decremented in TakeSendFailure, so it
  // fails every later message.
  PlannedFailures = failure == TSendFailure::None ? 0 : count;
}

void TModuleEmulator::ClearSendFailures() {
  FailSends(TSendFailure::None, 0);
  PlannedOutcomes.clear();
}

void TModuleEmulator::PlanSends(const std::vector<TSendFailure>& outcomes) {
  PlannedOutcomes.insert(PlannedOutcomes.end(), outcomes.begin(), outcomes.end());
}

// Planned outcomes go first, one per call, and only then does the FailSends setting apply. After
// FailSends(TimeOut, 2) with nothing planned, calls return TimeOut, TimeOut, then None.
TSendFailure TModuleEmulator::TakeSendFailure() {
  if (!PlannedOutcomes.empty()) {
    const TSendFailure next = PlannedOutcomes.front();
    PlannedOutcomes.pop_front();
    return next;
  }
  if (PlannedFailures == 0) return TSendFailure::None;
  if (PlannedFailures > 0) --PlannedFailures;
  return PlannedFailure;
}

void TModuleEmulator::ClearLog() {
  Writes.clear();
  Reads.clear();
}

// Scans the whole write log, so it finds only writes logged while logging was on and since the
// last ClearLog.
std::vector<TModuleEmulator::TLoggedWrite> TModuleEmulator::WritesInBatch(std::uint64_t batch) const {
  std::vector<TLoggedWrite> writes;
  std::copy_if(Writes.begin(), Writes.end(), std::back_inserter(writes),
               [batch](const TLoggedWrite& write) { return write.Batch == batch; });
  return writes;
}

}  // namespace corvandel
