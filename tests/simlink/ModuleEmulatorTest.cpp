// The module emulator on raw request blocks: refusal of malformed blocks, execution order, hooks,
// version words, hot keys and the request log.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/WireBytes.h"
#include "simlink/TModuleEmulator.h"

namespace corvandel {
namespace {

using namespace fsuipc;
using wire::LoadU32;
using wire::StoreU32;

// Builds a raw request block record by record.
class BlockBuilder {
 public:
  // Appends the value as four bytes at the end of the block, using StoreU32. Every record is built
  // from these words.
  BlockBuilder& Word(std::uint32_t value) {
    const std::size_t at = Bytes.size();
    Bytes.resize(at + 4);
    StoreU32(Bytes.data() + at, value);
    return *this;
  }
  // A read record has four words (kind, offset, size, then 0), followed by size zero bytes that
  // the emulator fills. So Read(0x4000, 2) takes 16 + 2 = 18 bytes.
  BlockBuilder& Read(std::uint32_t offset, std::uint32_t size) {
    Word(kReadKind).Word(offset).Word(size).Word(0);
    Bytes.resize(Bytes.size() + size, 0);
    return *this;
  }
  // A write record has only three words before its data, so it takes 12 + data.size() bytes.
  // Write(0x4000, {0xAA, 0xAA}) takes 14.
  BlockBuilder& Write(std::uint32_t offset, const std::vector<std::uint8_t>& data) {
    Word(kWriteKind).Word(offset).Word(static_cast<std::uint32_t>(data.size()));
    Bytes.insert(Bytes.end(), data.begin(), data.end());
    return *this;
  }
  // The terminator is a lone kind word, with no offset or size.
  BlockBuilder& End() { return Word(kEndKind); }
  std::vector<std::uint8_t> Bytes;
};

// A malformed block, and the fault that both Execute and the static Validate must report for it.
struct RefusalCase {
  const char* Name;
  std::vector<std::uint8_t> Block;
  TBlockFault Fault;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.Name;
}

class ModuleEmulatorRefuses : public ::testing::TestWithParam<RefusalCase> {};

// Refusal must be all or nothing. Even when sound records come before the bad one, as in
// WriteBeforeUnknownKind, the block, the space, the hooks, both logs and the batch count stay
// untouched, and exactly one refusal is counted.
TEST_P(ModuleEmulatorRefuses, MalformedBlockChangesNothing) {
  TModuleEmulator emulator;
  emulator.SetLogging(true);
  std::vector<std::uint8_t> block = GetParam().Block;  // exact size: reading past it is caught
  const std::vector<std::uint8_t> blockBefore = block;
  const std::vector<std::uint8_t> spaceBefore(emulator.Space(),
                                              emulator.Space() + TModuleEmulator::kSpaceSize);
  int hookCalls = 0;
  emulator.SetBeforeRead([&](std::uint32_t, std::uint32_t) { ++hookCalls; });
  emulator.SetAfterWrite([&](std::uint32_t, std::uint32_t) { ++hookCalls; });

  // An empty block is passed as nullptr with size 0, so the null input path is exercised as well.
  const std::uint32_t result = emulator.Execute(block.empty() ? nullptr : block.data(), block.size());
  EXPECT_NE(result, kModuleSuccess);
  EXPECT_EQ(emulator.GetLastFault(), GetParam().Fault) << BlockFaultName(emulator.GetLastFault());
  // Validate receives block.data(), which may be null for Empty; it must still give the same fault
  // as Execute.
  EXPECT_EQ(TModuleEmulator::Validate(block.data(), block.size()), GetParam().Fault);
  EXPECT_EQ(block, blockBefore);
  EXPECT_TRUE(std::equal(spaceBefore.begin(), spaceBefore.end(), emulator.Space()));
  EXPECT_EQ(hookCalls, 0);
  EXPECT_TRUE(emulator.WriteLog().empty());
  EXPECT_TRUE(emulator.ReadLog().empty());
  EXPECT_EQ(emulator.BatchCount(), 0u);
  EXPECT_EQ(emulator.RefusedCount(), 1u);
}

// Takes the bytes by value and cuts them to size. In TerminatorCut, the write record is 12 + 4 =
// 16 bytes and End brings the block to 20, so cutting to 18 leaves half a terminator.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// The rows imply a space of 0x10000 bytes. ReadRunsPastSpace reaches 0xFFF0 + 17 = 0x10001.
// OffsetHuge would wrap to 0 in 32 bits and must still be refused. WriteSizeHuge expects
// DataPastBlock rather than OffsetPastSpace, so the size is checked against the block first.
// Blocks shorter than four bytes, such as Empty and ThreeBytes, report NoTerminator.
INSTANTIATE_TEST_SUITE_P(
    Table, ModuleEmulatorRefuses,
    ::testing::Values(
        RefusalCase{"UnknownKind", BlockBuilder().Word(3).Word(0x100).Word(4).Word(0).End().Bytes,
                    TBlockFault::BadKind},
        RefusalCase{"WriteBeforeUnknownKind",
                    BlockBuilder().Write(0x100, {1, 2, 3, 4}).Word(0xFFFFFFFF).End().Bytes,
                    TBlockFault::BadKind},
        RefusalCase{"ReadHeaderCut", BlockBuilder().Word(kReadKind).Word(0x100).Bytes,
                    TBlockFault::HeaderPastBlock},
        RefusalCase{"WriteHeaderCut", BlockBuilder().Write(0x100, {1}).Word(kWriteKind).Word(0x100).Bytes,
                    TBlockFault::HeaderPastBlock},
        RefusalCase{"ReadDataPastBlock",
                    BlockBuilder().Word(kReadKind).Word(0x100).Word(100).Word(0).End().Bytes,
                    TBlockFault::DataPastBlock},
        RefusalCase{"WriteSizeHuge", BlockBuilder().Word(kWriteKind).Word(0).Word(0xFFFFFFF0).End().Bytes,
                    TBlockFault::DataPastBlock},
        RefusalCase{"WriteRunsPastSpace", BlockBuilder().Write(0xFFFF, {1, 2}).End().Bytes,
                    TBlockFault::OffsetPastSpace},
        RefusalCase{"ReadRunsPastSpace", BlockBuilder().Read(0xFFF0, 17).End().Bytes,
                    TBlockFault::OffsetPastSpace},
        RefusalCase{"OffsetAtSpaceEnd", BlockBuilder().Read(0x10000, 0).End().Bytes,
                    TBlockFault::OffsetPastSpace},
        RefusalCase{"OffsetHuge", BlockBuilder().Write(0xFFFFFFFF, {1}).End().Bytes,
                    TBlockFault::OffsetPastSpace},
        RefusalCase{"NoTerminator", BlockBuilder().Write(0x100, {1, 2, 3, 4}).Bytes,
                    TBlockFault::NoTerminator},
        RefusalCase{"TerminatorCut", Truncated(BlockBuilder().Write(0x100, {1, 2, 3, 4}).End().Bytes, 18),
                    TBlockFault::NoTerminator},
        RefusalCase{"Empty", {}, TBlockFault::NoTerminator},
        RefusalCase{"ThreeBytes", {0, 0, 0}, TBlockFault::NoTerminator}),
    [](const auto& p) { return std::string(p.param.Name); });

struct AcceptCase {
  const char* Name;
  std::vector<std::uint8_t> Block;
};
void PrintTo(const AcceptCase& c, std::ostream* os) {
  *os << c.Name;
}

class ModuleEmulatorAccepts : public ::testing::TestWithParam<AcceptCase> {};

// An accepted block counts as one batch and leaves no fault behind.
TEST_P(ModuleEmulatorAccepts, SoundBlockRuns) {
  TModuleEmulator emulator;
  std::vector<std::uint8_t> block = GetParam().Block;
  EXPECT_EQ(emulator.Execute(block.data(), block.size()), kModuleSuccess);
  EXPECT_EQ(emulator.GetLastFault(), TBlockFault::None);
  EXPECT_EQ(emulator.BatchCount(), 1u);
}

// These are the accepted boundary rows: a write and a read of the single last byte 0xFFFF,
// zero-sized records at 0xFFFF, and words after the terminator, which are never parsed.
INSTANTIATE_TEST_SUITE_P(
    Table, ModuleEmulatorAccepts,
    ::testing::Values(
        AcceptCase{"TerminatorOnly", BlockBuilder().End().Bytes},
        AcceptCase{"LastByteOfSpace", BlockBuilder().Write(0xFFFF, {9}).Read(0xFFFF, 1).End().Bytes},
        AcceptCase{"ZeroSizedAtEnd", BlockBuilder().Read(0xFFFF, 0).Write(0xFFFF, {}).End().Bytes},
        AcceptCase{"BytesAfterTerminatorIgnored",
                   BlockBuilder().Read(0x100, 4).End().Word(0xDEADBEEF).Word(77).Bytes}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(ModuleEmulator, ExecutesInBlockOrderAndLeavesHeadersAlone) {
  TModuleEmulator emulator;
  auto block = BlockBuilder()
                   .Write(0x4000, {0xAA, 0xAA})
                   .Read(0x4000, 2)
                   .Write(0x4000, {0xBB, 0xBB})
                   .Read(0x4000, 2)
                   .End()
                   .Bytes;
  // The copy is taken before execution, so the masking below can prove that only the read data
  // areas changed.
  const auto before = block;
  ASSERT_EQ(emulator.Execute(block.data(), block.size()), kModuleSuccess);
  // Read data areas are at 14+16 and 14+18+14+16.
  EXPECT_EQ(block[30], 0xAA);
  EXPECT_EQ(block[31], 0xAA);
  // Only the first byte of the second area is checked here, but both of its bytes are masked
  // below.
  EXPECT_EQ(block[62], 0xBB);
  // Everything but the two data areas is as it was.
  auto masked = block;
  masked[30] = masked[31] = masked[62] = masked[63] = 0;
  EXPECT_EQ(masked, before);
  // The space keeps the last write in block order, 0xBBBB.
  EXPECT_EQ(emulator.Get<std::uint16_t>(0x4000), 0xBBBB);
}

// A before-read hook may Set a value that the same read then returns, and an after-write hook runs
// after each write record. The log strings use decimal offsets, so 16384 is 0x4000.
TEST(ModuleEmulator, HooksSupplyValuesAndReactToWrites) {
  TModuleEmulator emulator;
  std::vector<std::string> calls;
  emulator.SetBeforeRead([&](std::uint32_t offset, std::uint32_t size) {
    calls.push_back("read " + std::to_string(offset) + "/" + std::to_string(size));
    if (offset == fsoffset::kWeather)
      emulator.Set<std::uint32_t>(fsoffset::kWeather + 8, 0x4C444445);  // "EDDL"
  });
  emulator.SetAfterWrite([&](std::uint32_t offset, std::uint32_t size) {
    calls.push_back("write " + std::to_string(offset) + "/" + std::to_string(size));
    if (offset == fsoffset::kRemoveAircraftParam2)
      emulator.Set<std::uint32_t>(0x4000, 1);  // aircraft removed
  });
  auto block = BlockBuilder()
                   .Write(fsoffset::kRemoveAircraftId, {0x85, 0xFF, 0xFF, 0xFF})
                   .Write(fsoffset::kRemoveAircraftParam2, {0xFF, 0xFF, 0, 0})
                   .Read(0x4000, 4)
                   .Read(fsoffset::kWeather, 12)
                   .End()
                   .Bytes;
  // The calls must come in block order: both writes, then both reads.
  ASSERT_EQ(emulator.Execute(block.data(), block.size()), kModuleSuccess);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"write 10496/4", "write 10504/4", "read 16384/4", "read 52224/12"}));
  // The two 4-byte writes take 16 bytes each, so the first read's header begins at 32 and its data
  // at 48. The weather read follows the 20-byte read record, so its data starts at 52 + 16, and
  // the hook's value sits 8 bytes in.
  EXPECT_EQ(LoadU32(block.data() + 32 + 16), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + 52 + 16 + 8), 4), "EDDL");
}

// The space at kModuleVersion is zeroed first, so the 8-byte read must come from the set version
// words: module version, then simulator word. The data offsets are 16 and 20. The simulator read
// follows a 24-byte read and a 14-byte write, so its data is at 54. The client bytes {0xEC, 0x03}
// give 0x03EC, which is 1004.
TEST(ModuleEmulator, AnswersVersionWordsAndKeepsTheSignatureWhenTheClientAnnouncesItself) {
  TModuleEmulator emulator;
  emulator.SetModuleVersion(0x19980005);
  emulator.SetSimulatorVersionWord(0xFADE0008);
  emulator.Set<std::uint32_t>(fsoffset::kModuleVersion, 0);  // scribbled over by someone
  auto block = BlockBuilder()
                   .Read(fsoffset::kModuleVersion, 8)
                   .Write(fsoffset::kClientVersion, {0xEC, 0x03})
                   .Read(fsoffset::kSimulatorVersion, 4)
                   .End()
                   .Bytes;
  ASSERT_EQ(emulator.Execute(block.data(), block.size()), kModuleSuccess);
  EXPECT_EQ(LoadU32(block.data() + 16), 0x19980005u);
  EXPECT_EQ(LoadU32(block.data() + 20), 0xFADE0008u);
  EXPECT_EQ(LoadU32(block.data() + 24 + 14 + 16), 0xFADE0008u);
  EXPECT_EQ(emulator.GetClientVersion(), 1004);
}

// Key 57 occupies no slot, so pressing it fails. After key 48 is pressed, slot 2 reads 0x01020030,
// whose low byte 0x30 is the key. Writing {48, 0, 2, 0} back to the slot clears the any byte.
TEST(ModuleEmulator, HotKeyPressShowsInTheAnyByteUntilTheMarkerIsCleared) {
  TModuleEmulator emulator;
  emulator.OccupyHotKeySlot(2, 48);
  EXPECT_FALSE(emulator.PressHotKey(57));
  ASSERT_TRUE(emulator.PressHotKey(48));
  EXPECT_NE(emulator.Get<std::uint8_t>(fsoffset::kHotKeyPressedAny), 0);
  EXPECT_EQ(emulator.Get<std::uint32_t>(fsoffset::HotKeySlot(2)), 0x01020030u);
  auto block = BlockBuilder().Write(fsoffset::HotKeySlot(2), {48, 0, 2, 0}).End().Bytes;
  ASSERT_EQ(emulator.Execute(block.data(), block.size()), kModuleSuccess);
  EXPECT_EQ(emulator.Get<std::uint8_t>(fsoffset::kHotKeyPressedAny), 0);
}

// Batch numbers count only the accepted blocks, so the refused block in between takes no number
// and the second good block is batch 2. There are three writes in all: one in the first block and
// two in the second. The single read is kept in its own log.
TEST(ModuleEmulator, WriteLogNumbersBatches) {
  TModuleEmulator emulator;
  emulator.SetLogging(true);
  auto first = BlockBuilder().Write(0x100, {1}).Read(0x100, 1).End().Bytes;
  auto refused = BlockBuilder().Write(0x100, {2}).Bytes;
  auto second = BlockBuilder().Write(0x200, {3, 4}).Write(0x300, {5}).End().Bytes;
  emulator.Execute(first.data(), first.size());
  emulator.Execute(refused.data(), refused.size());
  emulator.Execute(second.data(), second.size());
  ASSERT_EQ(emulator.WriteLog().size(), 3u);
  EXPECT_EQ(emulator.WriteLog()[0].Batch, 1u);
  EXPECT_EQ(emulator.WriteLog()[1].Batch, 2u);
  EXPECT_EQ(emulator.WriteLog()[1].Offset, 0x200u);
  EXPECT_EQ(emulator.WriteLog()[1].Bytes, (std::vector<std::uint8_t>{3, 4}));
  EXPECT_EQ(emulator.WritesInBatch(2).size(), 2u);
  ASSERT_EQ(emulator.ReadLog().size(), 1u);
  EXPECT_EQ(emulator.RefusedCount(), 1u);
  emulator.ClearLog();
  EXPECT_TRUE(emulator.WriteLog().empty());
}

// The planned outcomes are used in order first. Then the standing TimeOut applies for its count of
// 2, and after that sends succeed (None).
TEST(ModuleEmulator, PlannedSendOutcomesComeBeforeTheStandingOne) {
  TModuleEmulator emulator;
  emulator.FailSends(TSendFailure::TimeOut, 2);
  emulator.PlanSends({TSendFailure::NotSuccess, TSendFailure::None});
  EXPECT_EQ(emulator.TakeSendFailure(), TSendFailure::NotSuccess);
  EXPECT_EQ(emulator.TakeSendFailure(), TSendFailure::None);
  EXPECT_EQ(emulator.TakeSendFailure(), TSendFailure::TimeOut);
  EXPECT_EQ(emulator.TakeSendFailure(), TSendFailure::TimeOut);
  EXPECT_EQ(emulator.TakeSendFailure(), TSendFailure::None);
}

// Poke at 0xFFFE with 2 bytes fits exactly, while 0xFFFF runs one byte past the space. A
// zero-length Peek at 0x10000 succeeds, whereas a zero-sized read record at that offset is refused
// by Execute in OffsetAtSpaceEnd.
TEST(ModuleEmulator, PokeAndPeekStayInsideTheSpace) {
  TModuleEmulator emulator;
  const std::uint8_t two[2] = {1, 2};
  EXPECT_TRUE(emulator.Poke(0xFFFE, two, 2));
  EXPECT_FALSE(emulator.Poke(0xFFFF, two, 2));
  EXPECT_FALSE(emulator.Poke(0xFFFFFFFF, two, 2));
  std::uint8_t out[2] = {};
  EXPECT_FALSE(emulator.Peek(0x10000, out, 1));
  EXPECT_TRUE(emulator.Peek(0x10000, out, 0));
}

}  // namespace
}  // namespace corvandel
