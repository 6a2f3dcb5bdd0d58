// The client over the Win32 transport against a module window in another Windows process: the real
// window message, global atom and page-file mapping, under Wine in the ordinary test run.

#include <gtest/gtest.h>
#include "simlink/Win32Api.h"

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Win32ModuleControl.h"
#include "Win32TestSupport.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TWin32Transport.h"

namespace corvandel {
namespace {

using namespace fsuipc;
using win32test::Pattern;

class Win32Link : public ::testing::Test {
 protected:
  void StartModule(const std::vector<std::string>& args = {"--pattern"}) {
    ASSERT_TRUE(Module.Start(args)) << "the module program did not come up";
  }

  void OpenLink() {
    std::uint32_t code = 99;
    ASSERT_TRUE(Link.Open(0, code)) << CodeName(code);
  }

  // The traffic poll's table batch (384 reads, 17,664 bytes), every byte checked.
  void PollTrafficTablesByteExact() {
    std::vector<std::array<std::uint8_t, 40>> entries(192);
    std::vector<std::array<std::uint8_t, 20>> supplements(192);
    std::vector<std::uint32_t> entryOffsets;
    std::vector<std::uint32_t> supplementOffsets;
    for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
      entryOffsets.push_back(fsoffset::GroundTrafficEntry(i));
      supplementOffsets.push_back(fsoffset::GroundTrafficSupplement(i));
    }
    for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
      entryOffsets.push_back(fsoffset::AirborneTrafficEntry(i));
      supplementOffsets.push_back(fsoffset::AirborneTrafficSupplement(i));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ASSERT_TRUE(Link.Read(entryOffsets[i], 40, entries[i].data()));
      ASSERT_TRUE(Link.Read(supplementOffsets[i], 20, supplements[i].data()));
    }
    ASSERT_EQ(Link.QueuedBytes(), 17664u);
    std::uint32_t code = 99;
    ASSERT_TRUE(Link.Process(code)) << CodeName(code);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      for (std::uint32_t b = 0; b < 40; ++b)
        ASSERT_EQ(entries[i][b], Pattern(entryOffsets[i] + b)) << "entry " << i << " byte " << b;
      for (std::uint32_t b = 0; b < 20; ++b)
        ASSERT_EQ(supplements[i][b], Pattern(supplementOffsets[i] + b)) << "supplement " << i << " byte " << b;
    }
  }

  win32test::TModuleProcess Module;
  TWin32Transport Transport;
  win32test::TShortWaits Short{Transport};
  TFSUIPC Link{Transport};
};

TEST_F(Win32Link, WithoutAModuleWindowOpenIs2) {
  std::uint32_t code = 99;
  EXPECT_FALSE(Link.Open(0, code));
  EXPECT_EQ(code, kCodeNoModule);
  EXPECT_FALSE(Link.IsOpen());
}

TEST_F(Win32Link, TrafficPollCrossesTheProcessesByteExactAndCloseReleasesEverything) {
  StartModule();
  std::uint32_t code = 99;
  ASSERT_TRUE(Link.Open(7, code)) << CodeName(code);
  EXPECT_EQ(Link.GetFSVersion(), 7u);
  const std::string name = Link.GetMappingName();
  EXPECT_EQ(name, MappingName(GetCurrentProcessId(), TFSUIPC::MappingSequence()));
  PollTrafficTablesByteExact();

  // A write queued before a read of the same offset is seen by that read.
  const std::int32_t written = -123;
  std::int32_t back = 0;
  ASSERT_TRUE(Link.Write(fsoffset::kRemoveAircraftId, 4, &written));
  ASSERT_TRUE(Link.Read(fsoffset::kRemoveAircraftId, 4, &back));
  ASSERT_TRUE(Link.Process(code)) << CodeName(code);
  EXPECT_EQ(back, -123);

  Link.Close();
  EXPECT_FALSE(Link.IsOpen());
  EXPECT_EQ(GlobalFindAtomA(name.c_str()), 0) << "the atom is deleted";
  HANDLE left = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
  EXPECT_EQ(left, nullptr) << "the mapping is gone";
  if (left != nullptr) CloseHandle(left);
  EXPECT_TRUE(Module.Stop());
}

struct VersionCase {
  const char* Name;
  const char* WindowClass;
  const char* ModuleVersion;
  std::uint32_t Code;
};

class Win32LinkVersions : public Win32Link, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(Win32LinkVersions, OpenChecksTheModuleBehindEitherWindow) {
  const VersionCase& c = GetParam();
  StartModule({"--class", c.WindowClass, "--module-version", c.ModuleVersion});
  std::uint32_t code = 99;
  EXPECT_EQ(Link.Open(0, code), c.Code == kCodeOk);
  EXPECT_EQ(code, c.Code) << CodeName(code);
  EXPECT_EQ(Link.IsOpen(), c.Code == kCodeOk);
  Link.Close();
}

INSTANTIATE_TEST_SUITE_P(Win32, Win32LinkVersions,
                         ::testing::Values(VersionCase{"ModuleWindowOldest", "UIPCMAIN", "0x19980005", kCodeOk},
                                           VersionCase{"FallbackWindow", "FS98MAIN", "0x19980005", kCodeOk},
                                           VersionCase{"ModuleWindowTooOld", "UIPCMAIN", "0x19980004",
                                                       kCodeWrongModuleVersion},
                                           VersionCase{"FallbackWindowTooOld", "FS98MAIN", "0x19980004",
                                                       kCodeWrongModuleVersionFS98}),
                         [](const ::testing::TestParamInfo<VersionCase>& param) { return param.param.Name; });

TEST_F(Win32Link, AMappingOfTheNextNameAlreadyThereIs5) {
  StartModule();
  const std::string next = MappingName(GetCurrentProcessId(), TFSUIPC::MappingSequence() + 1);
  HANDLE foreign = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x8000, next.c_str());
  ASSERT_NE(foreign, nullptr);
  std::uint32_t code = 99;
  EXPECT_FALSE(Link.Open(0, code));
  EXPECT_EQ(code, kCodeMapping);
  EXPECT_EQ(GlobalFindAtomA(next.c_str()), 0) << "the atom made before is released";
  CloseHandle(foreign);
  // The next attempt takes the next name and succeeds.
  EXPECT_TRUE(Link.Open(0, code)) << CodeName(code);
  Link.Close();
}

TEST_F(Win32Link, AModuleAnsweringZeroIs13) {
  StartModule({"--refuse"});
  std::uint32_t code = 99;
  EXPECT_FALSE(Link.Open(0, code));
  EXPECT_EQ(code, kCodeModuleRefused);
  EXPECT_FALSE(Link.IsOpen());
}

TEST_F(Win32Link, ABlockTheModuleRefusesIs13AndTheLinkGoesOn) {
  StartModule();
  OpenLink();
  std::uint32_t past = 55;
  ASSERT_TRUE(Link.Read(0xFFFE, 4, &past));  // runs past the module's offset space
  std::uint32_t code = 99;
  EXPECT_FALSE(Link.Process(code));
  EXPECT_EQ(code, kCodeModuleRefused);
  EXPECT_EQ(past, 55u);
  EXPECT_TRUE(Link.IsOpen());
  PollTrafficTablesByteExact();
  Link.Close();
}

TEST_F(Win32Link, AStalledModuleIs11AfterNineAttemptsAndTheLinkRecovers) {
  StartModule();
  TFSUIPC link(Short);
  std::uint32_t code = 99;
  ASSERT_TRUE(link.Open(0, code)) << CodeName(code);
  Module.ControlLater(win32test::kStall, 3000);
  std::uint8_t hour = 77;
  ASSERT_TRUE(link.Read(fsoffset::kLocalHour, 1, &hour));
  Short.Sends = 0;
  EXPECT_FALSE(link.Process(code));
  EXPECT_EQ(code, kCodeSendTimedOut) << CodeName(code);
  EXPECT_EQ(Short.Sends, kSendAttempts);
  EXPECT_EQ(Short.RequestedTimeOutMs, kSendTimeoutMs) << "the client asks for the full time-out";
  EXPECT_EQ(hour, 77u);
  EXPECT_TRUE(link.IsOpen());

  // The module answers again: the next batch goes through on the same link.
  bool recovered = false;
  for (int i = 0; i < 20 && !recovered; ++i) {
    ASSERT_TRUE(link.Read(fsoffset::kLocalHour, 1, &hour));
    recovered = link.Process(code);
  }
  EXPECT_TRUE(recovered) << CodeName(code);
  link.Close();
}

TEST_F(Win32Link, AVanishedModuleIs12) {
  StartModule();
  TFSUIPC link(Short);
  std::uint32_t code = 99;
  ASSERT_TRUE(link.Open(0, code)) << CodeName(code);
  Module.Kill();
  std::uint8_t hour = 77;
  ASSERT_TRUE(link.Read(fsoffset::kLocalHour, 1, &hour));
  Short.Sends = 0;
  EXPECT_FALSE(link.Process(code));
  EXPECT_EQ(code, kCodeSendFailed) << CodeName(code);
  // A window whose module ended never answers again: one send finds that out, no retries follow.
  EXPECT_EQ(Short.Sends, 1);
  EXPECT_EQ(hour, 77u);
  EXPECT_TRUE(link.IsOpen());
  link.Close();
}

TEST_F(Win32Link, HotKeysArriveOncePerPressAndCloseFreesTheirSlots) {
  StartModule();
  OpenLink();
  Link.RegisterHotKey(48);
  Link.RegisterHotKey(57);
  ASSERT_EQ(Link.GetKeySlots().size(), 2u);
  EXPECT_EQ(Module.Control(win32test::kSlotKey, 0), 48);
  EXPECT_EQ(Module.Control(win32test::kSlotKey, 1), 57);

  EXPECT_FALSE(Link.HotKeyPressed(57)) << "nothing pressed yet";
  ASSERT_EQ(Module.Control(win32test::kPressHotKey, 57), 1);
  EXPECT_FALSE(Link.HotKeyPressed(48));
  EXPECT_TRUE(Link.HotKeyPressed(57));
  EXPECT_FALSE(Link.HotKeyPressed(57)) << "once per press";

  Link.Close();
  EXPECT_EQ(Module.Control(win32test::kSlotKey, 0), 0);
  EXPECT_EQ(Module.Control(win32test::kSlotKey, 1), 0);
}

}  // namespace
}  // namespace corvandel
