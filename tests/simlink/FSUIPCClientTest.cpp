// The client over the module emulator: block format, limits, codes, open, send retries, the reply
// walk against a hostile module, and hot keys.

#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "SimlinkTestSupport.h"
#include "simlink/FSOffsets.h"
#include "simlink/WireBytes.h"

namespace corvandel {
namespace {

using namespace fsuipc;
using wire::LoadU32;
using wire::StoreU32;

// Concat joins the parts in the order given, so a block can be written as its records and fields
// one after another.
std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// --- Codes and block format ------------------------------------------------------------------------

TEST(FSUIPCCodes, NamesAndNumbersStayTogether) {
  EXPECT_STREQ(CodeName(kCodeOk), "Ok");
  EXPECT_STREQ(CodeName(kCodeNotOpen), "NotOpen");
  EXPECT_STREQ(CodeName(kCodeWrongModuleVersionFS98), "WrongModuleVersionFS98");
  EXPECT_STREQ(CodeName(kCodeRequestTooLarge), "RequestTooLarge");
  // Any number without a name, such as 16, gives "Unknown".
  EXPECT_STREQ(CodeName(16), "Unknown");
  // The codes are pinned to their numbers as well as their names.
  EXPECT_EQ(kCodeAlreadyOpen, 1u);
  EXPECT_EQ(kCodeNoModule, 2u);
  EXPECT_EQ(kCodeSendTimedOut, 11u);
  EXPECT_EQ(kCodeSendFailed, 12u);
  EXPECT_EQ(kCodeModuleRefused, 13u);
  EXPECT_EQ(kCodeRequestTooLarge, 15u);
}

TEST(FSUIPCCodes, MappingNameIsUpperCaseHexWithoutLeadingZeros) {
  // The name is "FsasmLib:IPC:", then the first number in upper-case hex without leading zeros,
  // then ":" and the second number in the same form, so 0x00FF becomes "FF".
  EXPECT_EQ(MappingName(0x1A2B, 1), "FsasmLib:IPC:1A2B:1");
  EXPECT_EQ(MappingName(0x00FF, 0x1F), "FsasmLib:IPC:FF:1F");
  EXPECT_EQ(MappingName(0xFFFFFFFF, 0xFFFFFFFF), "FsasmLib:IPC:FFFFFFFF:FFFFFFFF");
}

using FSUIPCBlock = LoopbackLinkTest;

TEST_F(FSUIPCBlock, RecordsAreLittleEndianBackToBackWithTerminator) {
  OpenLink();
  CaptureBlocks();
  Emulator.Set<std::uint32_t>(fsoffset::kLatitude, 0x11223344);
  Emulator.Set<std::uint16_t>(fsoffset::kOnGround, 0xBEEF);
  std::uint32_t latitude = 0;
  std::uint16_t onGround = 0;
  const std::int32_t id = -123;
  ASSERT_TRUE(Link.Read(fsoffset::kLatitude, 4, &latitude));
  ASSERT_TRUE(Link.Write(fsoffset::kRemoveAircraftId, 4, &id));
  ASSERT_TRUE(Link.Read(fsoffset::kOnGround, 2, &onGround));
  // A read record is four 32-bit words plus its data, so a 4-byte read takes 16 + 4 = 20 bytes and
  // a 2-byte read takes 18. A write record is three words plus its data, so a 4-byte write takes
  // 12 + 4 = 16. That gives 54 bytes, and the terminator is not counted.
  EXPECT_EQ(Link.QueuedBytes(), 20u + 16u + 18u);
  std::uint32_t code = 99;
  ASSERT_TRUE(Link.Process(code));
  EXPECT_EQ(code, kCodeOk);
  // A successful Process leaves the queue empty.
  EXPECT_EQ(Link.QueuedBytes(), 0u);

  ASSERT_EQ(Blocks.size(), 1u);
  // Each record starts with its kind, 1 for a read and 2 for a write, then the offset and the
  // size. A read then has a fourth word, 0 in the first record and 2 in the third. Every value is
  // little-endian, so the id -123 is stored as 0x85 FF FF FF. The block ends with a zero word.
  const auto expected = Concat({Le32(1),
                                Le32(0x0560),
                                Le32(4),
                                Le32(0),
                                {0x44, 0x33, 0x22, 0x11},  //
                                Le32(2),
                                Le32(0x2900),
                                Le32(4),
                                {0x85, 0xFF, 0xFF, 0xFF},  //
                                Le32(1),
                                Le32(0x0366),
                                Le32(2),
                                Le32(2),
                                {0xEF, 0xBE},  //
                                Le32(0)});
  // Only the first expected.size() bytes of the captured block are compared, because the block
  // runs on past the terminator.
  const std::vector<std::uint8_t> sent(Blocks[0].begin(), Blocks[0].begin() + expected.size());
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(latitude, 0x11223344u);
  EXPECT_EQ(onGround, 0xBEEF);
}

// A request fits when the batch, terminator included, stays within 0x7F00 bytes.
struct LimitCase {
  const char* Name;
  bool IsRead;
  // QueuedFirst is the size of a write queued before the request under test, or 0 for none.
  std::uint32_t QueuedFirst;  // bytes of a write queued before (0: none)
  std::uint32_t Size;
  std::uint32_t Code;
};
// Test names show the case name, not the bytes of the case.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.Name;
}

class FSUIPCLimit : public LoopbackLinkTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FSUIPCLimit, RequestMustEndWithinTheLimit) {
  const LimitCase& c = GetParam();
  OpenLink();
  // The buffer is capped at 0x10000 bytes because the two huge cases must be refused before any
  // byte is touched.
  std::vector<std::uint8_t> bytes(c.Size > 0x10000 ? 0x10000 : c.Size, 0x5A);
  std::vector<std::uint8_t> pre(c.QueuedFirst, 0x11);
  std::uint32_t code = 99;
  if (c.QueuedFirst > 0) {
    ASSERT_TRUE(Link.Write(0x0000, c.QueuedFirst, pre.data(), code));
  }
  const std::size_t before = Link.QueuedBytes();
  bool queued = c.IsRead ? Link.Read(0x0000, c.Size, bytes.data(), code)
                         : Link.Write(0x0000, c.Size, bytes.data(), code);
  EXPECT_EQ(code, c.Code) << CodeName(code);
  EXPECT_EQ(queued, c.Code == kCodeOk);
  if (!queued) {
    EXPECT_EQ(Link.QueuedBytes(), before);
    // A smaller request of the same batch may still fit.
    std::uint32_t small = 0;
    // After a refusal the batch is unchanged, and a zero-size read still fits.
    EXPECT_TRUE(Link.Read(0x0000, 0, &small, code));
  } else {
    // Every accepted case is sized to end exactly at the limit once the terminator is added.
    EXPECT_EQ(Link.QueuedBytes() + kTerminatorSize, kRequestLimit);
  }
  // The batch is sent whenever it holds anything, so each case leaves the client's queue empty.
  if (Link.QueuedBytes() > 0) {
    ASSERT_TRUE(Link.Process(code)) << CodeName(code);
  }
}

// With 16 header bytes and a 4-byte terminator, a read of kLimit - 20 bytes ends exactly at the
// limit. A write has a 12-byte header, so the largest write is kLimit - 16 bytes. After a
// 1000-byte write, which takes 1012 bytes, the largest read is kLimit - 1012 - 20 bytes. Sizes
// near 0xFFFFFFFF would wrap to a small total if the header were added in 32 bits.
constexpr std::uint32_t kLimit = static_cast<std::uint32_t>(kRequestLimit);
INSTANTIATE_TEST_SUITE_P(
    Boundary, FSUIPCLimit,
    ::testing::Values(LimitCase{"ReadEndsAtLimit", true, 0, kLimit - 20, kCodeOk},
                      LimitCase{"ReadOneByteMore", true, 0, kLimit - 19, kCodeRequestTooLarge},
                      LimitCase{"WriteEndsAtLimit", false, 0, kLimit - 16, kCodeOk},
                      LimitCase{"WriteOneByteMore", false, 0, kLimit - 15, kCodeRequestTooLarge},
                      LimitCase{"ReadAfterWriteEndsAtLimit", true, 1000, kLimit - 1012 - 20, kCodeOk},
                      LimitCase{"ReadAfterWriteOneMore", true, 1000, kLimit - 1012 - 19,
                                kCodeRequestTooLarge},
                      LimitCase{"HugeSizeDoesNotWrap", true, 0, 0xFFFFFFFFu, kCodeRequestTooLarge},
                      LimitCase{"HugeWriteDoesNotWrap", false, 0, 0xFFFFFFF0u, kCodeRequestTooLarge}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- Batches -----------------------------------------------------------------------------------------

using FSUIPCBatch = LoopbackLinkTest;

TEST_F(FSUIPCBatch, WriteBeforeReadOfTheSameOffsetIsSeenByTheRead) {
  OpenLink();
  const std::uint32_t written = 0xCAFEF00D;
  std::uint32_t read = 0;
  ASSERT_TRUE(Link.Write(0x4000, 4, &written));
  ASSERT_TRUE(Link.Read(0x4000, 4, &read));
  // The module runs the records in queue order, so a read placed after a write to the same offset
  // sees the written value.
  ASSERT_TRUE(Link.Process());
  EXPECT_EQ(read, written);
}

TEST_F(FSUIPCBatch, ZeroSizeAndNullDestinationAreSentButNotCopied) {
  OpenLink();
  Emulator.SetLogging(true);
  Emulator.Set<std::uint32_t>(0x4000, 0x01020304);
  std::uint32_t zeroSized = 0x77777777;
  std::uint32_t after = 0;
  ASSERT_TRUE(Link.Read(0x4000, 0, &zeroSized));
  ASSERT_TRUE(Link.Read(0x4000, 4, nullptr));
  ASSERT_TRUE(Link.Read(0x4000, 4, &after));
  ASSERT_TRUE(Link.Process());
  // A zero-size read still goes to the module but leaves its destination as it was, and a read
  // with a null destination is sent as well. All three reads appear in the module's log.
  EXPECT_EQ(zeroSized, 0x77777777u);
  EXPECT_EQ(after, 0x01020304u);
  ASSERT_EQ(Emulator.ReadLog().size(), 3u);
  EXPECT_EQ(Emulator.ReadLog()[0].Size, 0u);
  EXPECT_EQ(Emulator.ReadLog()[1].Size, 4u);
}

TEST_F(FSUIPCBatch, ProcessWithNothingQueuedIsCode10AndTheLinkStaysOpen) {
  OpenLink();
  std::uint32_t code = 0;
  // Processing an empty queue fails with kCodeNothingQueued, yet the link stays open and the next
  // batch goes out normally.
  EXPECT_FALSE(Link.Process(code));
  EXPECT_EQ(code, kCodeNothingQueued);
  EXPECT_TRUE(Link.IsOpen());
  const auto sends = Transport.SendAttempts();
  std::uint32_t value = 0;
  ASSERT_TRUE(Link.Read(0x4000, 4, &value));
  EXPECT_TRUE(Link.Process(code));
  EXPECT_EQ(Transport.SendAttempts(), sends + 1);
}

TEST_F(FSUIPCBatch, ClosedLinkRefusesEverythingWithCode9) {
  std::uint32_t code = 0;
  std::uint32_t value = 0;
  EXPECT_FALSE(Link.Read(0x4000, 4, &value, code));
  EXPECT_EQ(code, kCodeNotOpen);
  code = 0;
  EXPECT_FALSE(Link.Write(0x4000, 4, &value, code));
  EXPECT_EQ(code, kCodeNotOpen);
  code = 0;
  EXPECT_FALSE(Link.Process(code));
  EXPECT_EQ(code, kCodeNotOpen);
  // On a closed client, Read, Write and Process all fail with kCodeNotOpen before any send is
  // tried.
  EXPECT_EQ(Transport.SendAttempts(), 0u);
  Link.Close();  // harmless on a closed client
  Link.Close();
}

TEST_F(FSUIPCBatch, WritesReachTheModuleInOrderInOneBatch) {
  OpenLink();
  Emulator.SetLogging(true);
  const std::int32_t id = -123;
  const std::uint32_t param = fsoffset::kRemoveAircraftParamValue;
  ASSERT_TRUE(Link.Write(fsoffset::kRemoveAircraftId, 4, &id));
  ASSERT_TRUE(Link.Write(fsoffset::kRemoveAircraftParam1, 4, &param));
  ASSERT_TRUE(Link.Write(fsoffset::kRemoveAircraftParam2, 4, &param));
  ASSERT_TRUE(Link.Process());
  // The latest batch is looked up by its number, BatchCount(). All three writes must arrive in
  // that one batch and in the order they were queued.
  const auto writes = Emulator.WritesInBatch(Emulator.BatchCount());
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].Offset, fsoffset::kRemoveAircraftId);
  EXPECT_EQ(writes[0].Bytes, Le32(static_cast<std::uint32_t>(-123)));
  EXPECT_EQ(writes[1].Offset, fsoffset::kRemoveAircraftParam1);
  // kRemoveAircraftParamValue reaches the module as the four bytes of 0x0000FFFF.
  EXPECT_EQ(writes[1].Bytes, Le32(0x0000FFFF));
  EXPECT_EQ(writes[2].Offset, fsoffset::kRemoveAircraftParam2);
  EXPECT_EQ(writes[2].Bytes, Le32(0x0000FFFF));
}

TEST_F(FSUIPCBatch, WriteWithoutSourceBytesIsRefused) {
  OpenLink();
  std::uint32_t code = 0;
  // A write with a null source and a size above zero is refused with kCodeRequestTooLarge and
  // queues nothing. With a size of 0 the same null source is accepted.
  EXPECT_FALSE(Link.Write(0x4000, 4, nullptr, code));
  EXPECT_EQ(code, kCodeRequestTooLarge);
  EXPECT_EQ(Link.QueuedBytes(), 0u);
  EXPECT_TRUE(Link.Write(0x4000, 0, nullptr, code));
  EXPECT_TRUE(Link.Process(code));
}

TEST_F(FSUIPCBatch, WriteCopiesTheSourceAtOnce) {
  OpenLink();
  std::uint32_t source = 1;
  ASSERT_TRUE(Link.Write(0x4000, 4, &source));
  source = 2;
  ASSERT_TRUE(Link.Process());
  // The module gets 1, the value at queue time, so Write copies the source bytes when it is called
  // and not when the batch is sent.
  EXPECT_EQ(Emulator.Get<std::uint32_t>(0x4000), 1u);
}

TEST_F(FSUIPCBatch, TrafficPollBatchFitsAndIsCopiedWhole) {
  OpenLink();
  for (std::uint32_t offset = 0xD000; offset < 0x10000; ++offset) {
    // The byte at each offset is offset * 7 + 3, so every copied byte shows which offset it came
    // from.
    Emulator.Set<std::uint8_t>(offset, static_cast<std::uint8_t>(offset * 7 + 3));
  }
  // Ground results go to indexes 0 to 95 and airborne results to 100 onward, so the two groups
  // never share a buffer.
  std::vector<std::array<std::uint8_t, 40>> entries(200);
  std::vector<std::array<std::uint8_t, 20>> supplements(200);
  std::uint32_t code = 0;
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    ASSERT_TRUE(Link.Read(fsoffset::GroundTrafficEntry(i), 40, entries[i].data(), code));
    ASSERT_TRUE(Link.Read(fsoffset::GroundTrafficSupplement(i), 20, supplements[i].data(), code));
  }
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    ASSERT_TRUE(Link.Read(fsoffset::AirborneTrafficEntry(i), 40, entries[100 + i].data(), code));
    ASSERT_TRUE(Link.Read(fsoffset::AirborneTrafficSupplement(i), 20, supplements[100 + i].data(), code));
  }
  // Each table entry adds a 40-byte read (56 bytes with its header) and a 20-byte read (36 bytes).
  // Over 2 * 96 entries that is 192 * 92 = 17664 bytes and 384 records, which fits the 0x7F00
  // limit once the terminator is added.
  EXPECT_EQ(Link.QueuedBytes(), 17664u);
  EXPECT_EQ(Link.QueuedRecords().size(), 384u);
  ASSERT_TRUE(Link.Process(code));
  for (int i = 0; i < 96; ++i) {
    for (std::uint32_t b = 0; b < 40; ++b) {
      ASSERT_EQ(entries[i][b], static_cast<std::uint8_t>((fsoffset::GroundTrafficEntry(i) + b) * 7 + 3));
      ASSERT_EQ(entries[100 + i][b],
                static_cast<std::uint8_t>((fsoffset::AirborneTrafficEntry(i) + b) * 7 + 3));
    }
    for (std::uint32_t b = 0; b < 20; ++b) {
      ASSERT_EQ(supplements[100 + i][b],
                static_cast<std::uint8_t>((fsoffset::AirborneTrafficSupplement(i) + b) * 7 + 3));
    }
  }
}

// --- Open --------------------------------------------------------------------------------------------

struct VersionCase {
  const char* Name;
  const char* WindowClass;
  std::uint32_t ModuleVersion;
  std::uint32_t SimulatorWord;
  std::uint32_t Requested;
  std::uint32_t Code;
  // FSVersion is the simulator version the client must report after a successful open. It is 0 in
  // every failing case.
  std::uint32_t FSVersion;  // after a successful open
};
void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << c.Name;
}

class FSUIPCOpenVersions : public LoopbackLinkTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(FSUIPCOpenVersions, ChecksModuleAndSimulatorVersions) {
  const VersionCase& c = GetParam();
  Emulator.SetWindowClass(c.WindowClass);
  Emulator.SetModuleVersion(c.ModuleVersion);
  Emulator.SetSimulatorVersionWord(c.SimulatorWord);
  std::uint32_t code = 99;
  // Requested 0 accepts any simulator. Any other value must equal the low 16 bits of the simulator
  // word.
  const bool opened = Link.Open(c.Requested, code);
  EXPECT_EQ(code, c.Code) << CodeName(code);
  EXPECT_EQ(opened, c.Code == kCodeOk);
  EXPECT_EQ(Link.IsOpen(), opened);
  if (opened) {
    EXPECT_EQ(Link.GetFSVersion(), c.FSVersion);
    EXPECT_EQ(Link.GetFSUIPCVersion(), c.ModuleVersion);
    // A successful open writes client version 1004 to the module.
    EXPECT_EQ(Emulator.GetClientVersion(), 1004);
    EXPECT_GE(Transport.SleepCalls(), 1u);  // an open always waits once
  } else {
    // A failed open keeps no transport objects, and afterwards the client refuses reads with
    // kCodeNotOpen.
    EXPECT_EQ(Transport.HeldObjects(), 0u) << "a failed open holds nothing";
    std::uint32_t value = 0;
    EXPECT_FALSE(Link.Read(0x4000, 4, &value, code));
    EXPECT_EQ(code, kCodeNotOpen);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FSUIPCOpenVersions,
    ::testing::Values(
        VersionCase{"OldestModulePasses", "UIPCMAIN", 0x19980005, 0xFADE0007, 0, kCodeOk, 7},
        VersionCase{"TooOldModule", "UIPCMAIN", 0x19980004, 0xFADE0007, 0, kCodeWrongModuleVersion, 0},
        VersionCase{"TooOldModuleViaFS98", "FS98MAIN", 0x19980004, 0xFADE0007, 0, kCodeWrongModuleVersionFS98,
                    0},
        VersionCase{"FallbackWindowOpens", "FS98MAIN", 0x19980005, 0xFADE0007, 0, kCodeOk, 7},
        VersionCase{"NoSignature", "UIPCMAIN", 0x39990000, 0xFADF0007, 0, kCodeWrongModuleVersion, 0},
        VersionCase{"NoSignatureViaFS98", "FS98MAIN", 0x39990000, 0x00000007, 0, kCodeWrongModuleVersionFS98,
                    0},
        VersionCase{"RequestedOtherSimulator", "UIPCMAIN", 0x39990000, 0xFADE0008, 7,
                    kCodeWrongSimulatorVersion, 0},
        VersionCase{"RequestedThisSimulator", "UIPCMAIN", 0x39990000, 0xFADE0008, 8, kCodeOk, 8},
        VersionCase{"RequestedZeroAcceptsAny", "UIPCMAIN", 0x39990000, 0xFADE1234, 0, kCodeOk, 0x1234},
        VersionCase{"NoModuleWindow", "", 0x39990000, 0xFADE0007, 0, kCodeNoModule, 0},
        VersionCase{"OtherWindowClass", "SOMEWIN", 0x39990000, 0xFADE0007, 0, kCodeNoModule, 0}),
    [](const auto& p) { return std::string(p.param.Name); });

struct OpenFailureCase {
  const char* Name;
  // Arrange makes exactly one step of the open fail, either on the transport or on the module
  // emulator.
  void (*Arrange)(TLoopbackTransport&, TModuleEmulator&);
  std::uint32_t Code;
};
void PrintTo(const OpenFailureCase& c, std::ostream* os) {
  *os << c.Name;
}

class FSUIPCOpenFailures : public LoopbackLinkTest, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(FSUIPCOpenFailures, ReleasesEverythingAndReportsTheStep) {
  GetParam().Arrange(Transport, Emulator);
  std::uint32_t code = 99;
  EXPECT_FALSE(Link.Open(0, code));
  EXPECT_EQ(code, GetParam().Code) << CodeName(code);
  EXPECT_FALSE(Link.IsOpen());
  EXPECT_EQ(Transport.HeldObjects(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FSUIPCOpenFailures,
    ::testing::Values(
        OpenFailureCase{"RegisterMessage",
                        [](TLoopbackTransport& link, TModuleEmulator&) { link.FailRegisterMessage = true; },
                        kCodeRegisterMessage},
        OpenFailureCase{"Atom", [](TLoopbackTransport& link, TModuleEmulator&) { link.FailAddAtom = true; },
                        kCodeAtom},
        OpenFailureCase{"CreateMapping",
                        [](TLoopbackTransport& link, TModuleEmulator&) { link.FailCreateMapping = true; },
                        kCodeMapping},
        OpenFailureCase{"MappingExists",
                        [](TLoopbackTransport& link, TModuleEmulator&) {
                          // Creating in advance a mapping with the name the next open will use
                          // (this process and the next sequence number) makes the client's own
                          // mapping creation fail with kCodeMapping.
                          link.AddForeignMapping(MappingName(link.ProcessId, TFSUIPC::MappingSequence() + 1));
                        },
                        kCodeMapping},
        OpenFailureCase{"MapView",
                        [](TLoopbackTransport& link, TModuleEmulator&) { link.FailMapView = true; },
                        kCodeMapView},
        OpenFailureCase{
            "ModuleSilent",
            [](TLoopbackTransport&, TModuleEmulator& module) { module.FailSends(TSendFailure::TimeOut); },
            kCodeSendTimedOut},
        OpenFailureCase{
            "ModuleUnreachable",
            [](TLoopbackTransport&, TModuleEmulator& module) { module.FailSends(TSendFailure::SystemError); },
            kCodeSendFailed},
        OpenFailureCase{
            "ModuleRefuses",
            [](TLoopbackTransport&, TModuleEmulator& module) { module.FailSends(TSendFailure::NotSuccess); },
            kCodeModuleRefused}),
    [](const auto& p) { return std::string(p.param.Name); });

using FSUIPCOpen = LoopbackLinkTest;

TEST_F(FSUIPCOpen, OpenOnAnOpenClientIsCode1AndKeepsTheLink) {
  OpenLink();
  const std::string name = Link.GetMappingName();
  const auto held = Transport.HeldObjects();
  // MappingSequence belongs to TFSUIPC and not to one client, so the test reads it here and checks
  // that a refused second open does not advance it.
  const std::uint32_t before = TFSUIPC::MappingSequence();
  std::uint32_t code = 0;
  EXPECT_FALSE(Link.Open(0, code));
  EXPECT_EQ(code, kCodeAlreadyOpen);
  EXPECT_TRUE(Link.IsOpen());
  EXPECT_EQ(Link.GetMappingName(), name);
  EXPECT_EQ(Transport.HeldObjects(), held);
  EXPECT_EQ(TFSUIPC::MappingSequence(), before);
  std::uint32_t value = 0;
  ASSERT_TRUE(Link.Read(0x3304, 4, &value));
  EXPECT_TRUE(Link.Process(code));
}

TEST_F(FSUIPCOpen, EveryAttemptTakesTheNextSequenceNumber) {
  const std::uint32_t first = TFSUIPC::MappingSequence() + 1;
  Emulator.SetWindowClass("");
  // The one-argument Open returns the code. A missing window stops the open before a sequence
  // number is taken, while a wrong module version still uses one, so exactly two mapping names are
  // created.
  EXPECT_EQ(Link.Open(0), kCodeNoModule);  // no window: no number taken
  Emulator.SetWindowClass("UIPCMAIN");
  Emulator.SetModuleVersion(1);
  EXPECT_EQ(Link.Open(0), kCodeWrongModuleVersion);
  Emulator.SetModuleVersion(0x39990000);
  EXPECT_EQ(Link.Open(0), kCodeOk);
  ASSERT_EQ(Transport.CreatedMappingNames().size(), 2u);
  EXPECT_EQ(Transport.CreatedMappingNames()[0], MappingName(TLoopbackTransport::kProcessId, first));
  EXPECT_EQ(Transport.CreatedMappingNames()[1], MappingName(TLoopbackTransport::kProcessId, first + 1));
}

TEST_F(FSUIPCOpen, VersionLoopWaitsUntilTheModuleHasFilledBothWords) {
  Emulator.SetLogging(true);
  int reads = 0;
  // The hook zeroes the module version before its first two reads. The client therefore has to
  // repeat its version read, and the third pass succeeds.
  Emulator.SetBeforeRead([&](std::uint32_t offset, std::uint32_t) {
    if (offset == fsoffset::kModuleVersion && ++reads <= 2) Emulator.Set<std::uint32_t>(offset, 0);
  });
  OpenLink();
  EXPECT_EQ(Emulator.BatchCount(), 3u);
  EXPECT_EQ(Transport.SleepCalls(), 3u);
  // Three passes with one sleep each bring the transport's clock to 300 ms, so each wait is 100
  // ms.
  EXPECT_EQ(Transport.NowMs(), 300u);
  // The client announces itself in the first pass only.
  ASSERT_EQ(Emulator.WriteLog().size(), 1u);
  EXPECT_EQ(Emulator.WriteLog()[0].Offset, fsoffset::kClientVersion);
  // The bytes 0xEC 0x03 are 1004 in little-endian, and they are written only in batch 1.
  EXPECT_EQ(Emulator.WriteLog()[0].Bytes, (std::vector<std::uint8_t>{0xEC, 0x03}));
  EXPECT_EQ(Emulator.WriteLog()[0].Batch, 1u);
}

TEST_F(FSUIPCOpen, VersionLoopGivesUpAfterFivePasses) {
  Emulator.SetModuleVersion(0);
  EXPECT_EQ(Link.Open(0), kCodeWrongModuleVersion);
  // A module version that stays 0 makes the open give up after five batches and five sleeps.
  EXPECT_EQ(Emulator.BatchCount(), 5u);
  EXPECT_EQ(Transport.SleepCalls(), 5u);
}

TEST_F(FSUIPCOpen, CloseAndReopenWorks) {
  OpenLink();
  Link.Close();
  EXPECT_FALSE(Link.IsOpen());
  EXPECT_EQ(Transport.HeldObjects(), 0u);
  OpenLink();
  std::uint32_t value = 0;
  ASSERT_TRUE(Link.Read(fsoffset::kModuleVersion, 4, &value));
  ASSERT_TRUE(Link.Process());
  // After a close and a new open, reads work and return the module's current version.
  EXPECT_EQ(value, Emulator.GetModuleVersion());
}

TEST_F(FSUIPCOpen, DestroyingAnOpenClientReleasesTheLink) {
  {
    TFSUIPC other(Transport);
    ASSERT_EQ(other.Open(0), kCodeOk);
    EXPECT_GT(Transport.HeldObjects(), 0u);
  }
  // Leaving the scope destroys the open client, and that alone releases every transport object it
  // held.
  EXPECT_EQ(Transport.HeldObjects(), 0u);
}

// --- Sending -----------------------------------------------------------------------------------------

struct SendCase {
  const char* Name;
  TSendFailure Failure;
  // A value of -1 makes every send fail. A count makes that many sends fail before the module
  // answers.
  int Failures;
  std::uint32_t Code;
  std::uint64_t Attempts;
  // ElapsedMs is measured on the transport's clock, so no real time passes.
  std::uint64_t ElapsedMs;  // on the transport's clock
};
void PrintTo(const SendCase& c, std::ostream* os) {
  *os << c.Name;
}

class FSUIPCSend : public LoopbackLinkTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(FSUIPCSend, RetriesNineTimesWithPausesAndKeepsTheLinkOpen) {
  const SendCase& c = GetParam();
  OpenLink();
  Emulator.Set<std::uint32_t>(0x4000, 42);
  const auto sends = Transport.SendAttempts();
  const auto start = Transport.NowMs();
  Emulator.FailSends(c.Failure, c.Failures);
  std::uint32_t value = 7;
  ASSERT_TRUE(Link.Read(0x4000, 4, &value));
  std::uint32_t code = 99;
  EXPECT_EQ(Link.Process(code), c.Code == kCodeOk);
  EXPECT_EQ(code, c.Code) << CodeName(code);
  EXPECT_EQ(Transport.SendAttempts() - sends, c.Attempts);
  EXPECT_EQ(Transport.NowMs() - start, c.ElapsedMs);
  // A failed exchange leaves the destination at its value of 7.
  EXPECT_EQ(value, c.Code == kCodeOk ? 42u : 7u) << "a failed exchange leaves the destination alone";
  EXPECT_TRUE(Link.IsOpen());
  // Even after a failure the link stays open and the queue is empty, so the next batch starts
  // fresh.
  EXPECT_EQ(Link.QueuedBytes(), 0u);

  Emulator.ClearSendFailures();
  ASSERT_TRUE(Link.Read(0x4000, 4, &value));
  EXPECT_TRUE(Link.Process(code));
  EXPECT_EQ(value, 42u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FSUIPCSend,
    ::testing::Values(SendCase{"AllTimeOuts", TSendFailure::TimeOut, -1, kCodeSendTimedOut, 9, 9 * 2100},
                      SendCase{"AllSystemErrors", TSendFailure::SystemError, -1, kCodeSendFailed, 9, 9 * 100},
                      SendCase{"ModuleSaysNo", TSendFailure::NotSuccess, -1, kCodeModuleRefused, 1, 0},
                      SendCase{"EightTimeOutsThenAnswer", TSendFailure::TimeOut, 8, kCodeOk, 9, 8 * 2100},
                      SendCase{"TwoErrorsThenAnswer", TSendFailure::SystemError, 2, kCodeOk, 3, 200}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- The reply walk against a module that rewrites the block ----------------------------------------

struct HostileCase {
  const char* Name;
  // Rewrites the executed block; records start at 0 (read of 4), 20 (read of 4), 40 (read of 4).
  void (*Rewrite)(std::uint8_t* block);
  std::array<bool, 3> Copied;
};
void PrintTo(const HostileCase& c, std::ostream* os) {
  *os << c.Name;
}

class FSUIPCHostileReply : public LoopbackLinkTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(FSUIPCHostileReply, NeverCopiesMoreThanQueuedAndStopsAtTheFirstChangedHeader) {
  OpenLink();
  Emulator.Set<std::uint32_t>(0x4000, 0xA1A1A1A1);
  Emulator.Set<std::uint32_t>(0x4004, 0xB2B2B2B2);
  Emulator.Set<std::uint32_t>(0x4008, 0xC3C3C3C3);
  // The lambda has no captures, and it can still reach the case through GetParam, which is static
  // in WithParamInterface.
  Emulator.SetAfterExecute([](std::uint8_t* block, std::size_t) { GetParam().Rewrite(block); });
  // Exact-size heap buffers: a copy of one byte too many is an AddressSanitizer error.
  auto a = std::make_unique<std::uint32_t>(0);
  auto b = std::make_unique<std::uint32_t>(0);
  auto c = std::make_unique<std::uint32_t>(0);
  ASSERT_TRUE(Link.Read(0x4000, 4, a.get()));
  ASSERT_TRUE(Link.Read(0x4004, 4, b.get()));
  ASSERT_TRUE(Link.Read(0x4008, 4, c.get()));
  std::uint32_t code = 99;
  // Process still reports kCodeOk when the walk stops early. The records after the stop point are
  // simply not copied.
  EXPECT_TRUE(Link.Process(code));
  EXPECT_EQ(code, kCodeOk);
  const auto& copied = GetParam().Copied;
  EXPECT_EQ(*a, copied[0] ? 0xA1A1A1A1u : 0u);
  EXPECT_EQ(*b, copied[1] ? 0xB2B2B2B2u : 0u);
  EXPECT_EQ(*c, copied[2] ? 0xC3C3C3C3u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FSUIPCHostileReply,
    ::testing::Values(
        HostileCase{"Untouched", [](std::uint8_t*) {}, {true, true, true}},
        HostileCase{
            "FirstSizeHuge", [](std::uint8_t* b) { StoreU32(b + 8, 0x7FFFFFFF); }, {false, false, false}},
        HostileCase{
            "SecondSizeLarger", [](std::uint8_t* b) { StoreU32(b + 28, 4000); }, {true, false, false}},
        HostileCase{"SecondSizeSmaller", [](std::uint8_t* b) { StoreU32(b + 28, 2); }, {true, false, false}},
        HostileCase{"SecondKindUnknown", [](std::uint8_t* b) { StoreU32(b + 20, 7); }, {true, false, false}},
        HostileCase{"SecondKindWrite", [](std::uint8_t* b) { StoreU32(b + 20, 2); }, {true, false, false}},
        HostileCase{"ThirdKindEnd", [](std::uint8_t* b) { StoreU32(b + 40, 0); }, {true, true, false}},
        HostileCase{
            "ThirdOffsetMoved", [](std::uint8_t* b) { StoreU32(b + 44, 0x4100); }, {true, true, false}},
        HostileCase{
            "ThirdDestinationChanged", [](std::uint8_t* b) { StoreU32(b + 52, 0); }, {true, true, false}},
        HostileCase{"TerminatorRemoved", [](std::uint8_t* b) { StoreU32(b + 60, 1); }, {true, true, true}},
        HostileCase{"BlockFilledWithOnes",
                    [](std::uint8_t* b) { std::memset(b, 0xFF, kBlockSize); },
                    {false, false, false}}),
    [](const auto& p) { return std::string(p.param.Name); });

// --- Hot keys ----------------------------------------------------------------------------------------

class FSUIPCHotKeys : public LoopbackLinkTest {
 protected:
  void RegisterBoth() {
    // Key 48 is 0x30 and key 57 is 0x39.
    Link.RegisterHotKey(48);
    Link.RegisterHotKey(57);
  }
};

TEST_F(FSUIPCHotKeys, RegistersInFreeSlotsWithTheClientFlags) {
  OpenLink();
  Emulator.OccupyHotKeySlot(0, 0x70);
  RegisterBoth();
  ASSERT_EQ(Link.GetKeySlots().size(), 2u);
  EXPECT_EQ(Link.GetKeySlots()[0]->SlotIndex, 1);
  EXPECT_EQ(Link.GetKeySlots()[1]->SlotIndex, 2);
  // Slot 0 already holds key 0x70, so registration takes slots 1 and 2. Each slot is written with
  // 0x0002 in the high 16 bits and the key in the low 16 bits.
  EXPECT_EQ(Emulator.Get<std::uint32_t>(fsoffset::HotKeySlot(1)), 0x00020030u);
  EXPECT_EQ(Emulator.Get<std::uint32_t>(fsoffset::HotKeySlot(2)), 0x00020039u);
  EXPECT_EQ(Emulator.HotKeySlotKey(0), 0x70) << "a foreign slot is left alone";
}

TEST_F(FSUIPCHotKeys, PressedOnceIsTrueOnce) {
  OpenLink();
  RegisterBoth();
  EXPECT_FALSE(Link.HotKeyPressed(48));
  ASSERT_TRUE(Emulator.PressHotKey(48));
  EXPECT_FALSE(Link.HotKeyPressed(57)) << "another key's press is not this key's";
  // A press is reported once: the first call returns true and the next returns false. Pressing 48
  // does not make 57 report true, and the module's pressed-any byte ends at 0.
  EXPECT_TRUE(Link.HotKeyPressed(48));
  EXPECT_FALSE(Link.HotKeyPressed(48));
  EXPECT_EQ(Emulator.Get<std::uint8_t>(fsoffset::kHotKeyPressedAny), 0);
}

TEST_F(FSUIPCHotKeys, NoFreeSlotRegistersNothingAndNeverReportsAPress) {
  Emulator.SetHotKeySlotCount(4);
  for (int i = 0; i < 4; ++i)
    Emulator.OccupyHotKeySlot(i, 48);
  OpenLink();
  Emulator.SetLogging(true);
  // With all four slots held by another client's key 48, nothing is written and nothing is
  // registered. A later press of 48 is never reported as this client's.
  Link.RegisterHotKey(48);
  EXPECT_TRUE(Link.GetKeySlots().empty());
  EXPECT_TRUE(Emulator.WriteLog().empty());
  ASSERT_TRUE(Emulator.PressHotKey(48));  // someone else's key 48
  EXPECT_FALSE(Link.HotKeyPressed(48));
  EXPECT_FALSE(Link.HotKeyPressed(48));
}

TEST_F(FSUIPCHotKeys, CloseFreesTheSlotsAndReopenRegistersExactlyTwo) {
  OpenLink();
  RegisterBoth();
  Link.Close();
  // Close writes 0 to both slots and clears the client's slot list. The second Close has nothing
  // left to free.
  EXPECT_EQ(Emulator.HotKeySlotKey(0), 0);
  EXPECT_EQ(Emulator.HotKeySlotKey(1), 0);
  EXPECT_TRUE(Link.GetKeySlots().empty());
  Link.Close();
  OpenLink();
  RegisterBoth();
  ASSERT_EQ(Link.GetKeySlots().size(), 2u);
  // After reopening, slots 0 and 1 are free again, and only two slots in the whole range hold a
  // key.
  EXPECT_EQ(Link.GetKeySlots()[0]->SlotIndex, 0);
  EXPECT_EQ(Link.GetKeySlots()[1]->SlotIndex, 1);
  int occupied = 0;
  for (int i = 0; i < fsoffset::kHotKeySlotLimit; ++i)
    occupied += Emulator.HotKeySlotKey(i) != 0 ? 1 : 0;
  EXPECT_EQ(occupied, 2);
}

// A slot is taken only when the probe and the write both went through.
TEST_F(FSUIPCHotKeys, FailedExchangeTakesNoSlot) {
  OpenLink();
  Emulator.SetLogging(true);
  for (const auto& plan :
       {std::vector<TSendFailure>{TSendFailure::NotSuccess},
        std::vector<TSendFailure>{TSendFailure::None, TSendFailure::NotSuccess},
        std::vector<TSendFailure>{TSendFailure::None, TSendFailure::None, TSendFailure::NotSuccess}}) {
    // With slot 0 free, a registration takes three exchanges: reading the slot count, probing slot
    // 0 and writing it. Each plan makes one of the three fail, and none of them may take the slot.
    Emulator.PlanSends(plan);
    Link.RegisterHotKey(48);
    EXPECT_TRUE(Link.GetKeySlots().empty()) << plan.size();
    EXPECT_EQ(Emulator.HotKeySlotKey(0), 0);
  }
  // With no failures planned, the same call takes slot 0.
  Link.RegisterHotKey(48);
  ASSERT_EQ(Link.GetKeySlots().size(), 1u);
  EXPECT_EQ(Emulator.HotKeySlotKey(0), 48);
}

// The module's slot count is not trusted: at most 58 slots are probed, none overlapping 0x32FA.
struct SlotCountCase {
  const char* Name;
  std::int32_t Count;
  int FreeSlot;  // -1: none
  // Exchanges counts one exchange for the slot count, then one per probed slot up to the first
  // free one, then one for the write.
  std::uint64_t Exchanges;
  int Registered;  // slot index, -1 none
};
void PrintTo(const SlotCountCase& c, std::ostream* os) {
  *os << c.Name;
}

class FSUIPCHostileSlotCount : public LoopbackLinkTest,
                               public ::testing::WithParamInterface<SlotCountCase> {};

TEST_P(FSUIPCHostileSlotCount, ProbesAtMost58Slots) {
  const SlotCountCase& c = GetParam();
  OpenLink();
  Emulator.SetHotKeySlotCount(c.Count);
  for (int i = 0; i < fsoffset::kHotKeySlotLimit; ++i) {
    if (i != c.FreeSlot) Emulator.OccupyHotKeySlot(i, 0x41);
  }
  Emulator.SetLogging(true);
  const auto batches = Emulator.BatchCount();
  Link.RegisterHotKey(48);
  EXPECT_EQ(Emulator.BatchCount() - batches, c.Exchanges);
  for (const auto& read : Emulator.ReadLog()) {
    // No read or write may reach kMessageControl, however large a slot count the module reports.
    EXPECT_LE(read.Offset + read.Size, fsoffset::kMessageControl) << std::hex << read.Offset;
  }
  for (const auto& write : Emulator.WriteLog()) {
    EXPECT_LE(write.Offset + write.Bytes.size(), fsoffset::kMessageControl) << std::hex << write.Offset;
  }
  if (c.Registered < 0) {
    EXPECT_TRUE(Link.GetKeySlots().empty());
  } else {
    ASSERT_EQ(Link.GetKeySlots().size(), 1u);
    EXPECT_EQ(Link.GetKeySlots()[0]->SlotIndex, c.Registered);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FSUIPCHostileSlotCount,
                         ::testing::Values(SlotCountCase{"HugeAllTaken", 100000, -1, 1 + 58, -1},
                                           SlotCountCase{"HugeLastFree", 0x7FFFFFFF, 57, 1 + 58 + 1, 57},
                                           SlotCountCase{"Negative", -5, -1, 1, -1},
                                           SlotCountCase{"MostNegative", INT32_MIN, 3, 1, -1},
                                           SlotCountCase{"Zero", 0, 0, 1, -1},
                                           SlotCountCase{"ExactlyLimit", 58, 57, 1 + 58 + 1, 57},
                                           SlotCountCase{"Small", 3, 2, 1 + 3 + 1, 2}),
                         [](const auto& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace corvandel
