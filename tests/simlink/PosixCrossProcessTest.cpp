// The client against a real module server process: no server, a full session, the server killed
// mid-session and started again, version checks through the fallback window, a stalled server, and
// the peer-credential check.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "PosixTestSupport.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/WireBytes.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TPosixTransport.h"

namespace corvandel {
namespace {

using namespace fsuipc;
using wire::LoadU32;
using wire::StoreU32;

std::uint8_t Pattern(std::uint32_t offset) {
  return static_cast<std::uint8_t>(offset * 7 + 3);
}

class PosixCrossProcess : public ::testing::Test {
 protected:
  bool StartServer(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--dir", Dir.Path, "--pattern"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Server.Start(args);
  }

  // Queues the traffic poll's table batch and checks every byte after a successful Process.
  void ReadTrafficTables(std::uint32_t& code) {
    Entries.assign(200, {});
    Supplements.assign(200, {});
    for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
      Link.Read(fsoffset::GroundTrafficEntry(i), 40, Entries[i].data());
      Link.Read(fsoffset::GroundTrafficSupplement(i), 20, Supplements[i].data());
    }
    for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
      Link.Read(fsoffset::AirborneTrafficEntry(i), 40, Entries[100 + i].data());
      Link.Read(fsoffset::AirborneTrafficSupplement(i), 20, Supplements[100 + i].data());
    }
    ASSERT_EQ(Link.QueuedBytes(), 17664u);
    Link.Process(code);
  }
  void ExpectTrafficTables() {
    for (int i = 0; i < 96; ++i) {
      for (std::uint32_t b = 0; b < 40; ++b) {
        ASSERT_EQ(Entries[i][b], Pattern(fsoffset::GroundTrafficEntry(i) + b));
        ASSERT_EQ(Entries[100 + i][b], Pattern(fsoffset::AirborneTrafficEntry(i) + b));
      }
      for (std::uint32_t b = 0; b < 20; ++b) {
        ASSERT_EQ(Supplements[i][b], Pattern(fsoffset::GroundTrafficSupplement(i) + b));
        ASSERT_EQ(Supplements[100 + i][b], Pattern(fsoffset::AirborneTrafficSupplement(i) + b));
      }
    }
  }

  TempDir Dir;
  ServerProcess Server;
  TPosixTransport Transport{Dir.Path};
  TFSUIPC Link{Transport};
  std::vector<std::array<std::uint8_t, 40>> Entries;
  std::vector<std::array<std::uint8_t, 20>> Supplements;
};

// A module that dies takes its window with it: the link to it stays open but never answers again,
// not even when a new module serves under the same name; opening the link anew reaches that one.
TEST_F(PosixCrossProcess, ADeadModulesWindowIsGoneAndANewOpenReachesItsSuccessor) {
  EXPECT_EQ(Link.Open(0), kCodeNoModule) << "no server yet";

  ASSERT_TRUE(StartServer());
  std::uint32_t code = 99;
  ASSERT_TRUE(Link.Open(7, code)) << CodeName(code);
  EXPECT_EQ(Link.GetFSVersion(), 7u);
  ReadTrafficTables(code);
  ASSERT_EQ(code, kCodeOk) << CodeName(code);
  ExpectTrafficTables();

  const std::int32_t written = -123;
  std::int32_t back = 0;
  ASSERT_TRUE(Link.Write(fsoffset::kRemoveAircraftId, 4, &written));
  ASSERT_TRUE(Link.Read(fsoffset::kRemoveAircraftId, 4, &back));
  ASSERT_TRUE(Link.Process(code)) << CodeName(code);
  EXPECT_EQ(back, -123);

  // The server dies: the exchange fails, the link stays open, the destination is left alone.
  Server.Kill();
  back = 55;
  ASSERT_TRUE(Link.Read(fsoffset::kRemoveAircraftId, 4, &back));
  EXPECT_FALSE(Link.Process(code));
  EXPECT_EQ(code, kCodeSendFailed) << CodeName(code);
  EXPECT_EQ(back, 55);
  EXPECT_TRUE(Link.IsOpen());
  EXPECT_EQ(Link.QueuedBytes(), 0u);

  // A new server is not the module the link was opened to: it knows nothing of this link.
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(Link.Read(fsoffset::kRemoveAircraftId, 4, &back));
  EXPECT_FALSE(Link.Process(code));
  EXPECT_EQ(code, kCodeSendFailed) << CodeName(code);
  EXPECT_EQ(back, 55);

  // Opening the link again reaches it.
  Link.Close();
  EXPECT_FALSE(Link.IsOpen());
  ASSERT_TRUE(Link.Open(0, code)) << CodeName(code);
  ReadTrafficTables(code);
  EXPECT_EQ(code, kCodeOk) << CodeName(code);
  Link.Close();
  EXPECT_EQ(Server.Terminate(), 0) << "the server stops cleanly on SIGTERM";
}

TEST_F(PosixCrossProcess, ServerGoneBeforeOpenThenBack) {
  ASSERT_TRUE(StartServer());
  Server.Kill();  // leaves its socket file behind
  EXPECT_EQ(Link.Open(0), kCodeNoModule);
  ASSERT_TRUE(StartServer()) << "a restarted server replaces the stale socket";
  EXPECT_EQ(Link.Open(0), kCodeOk);
}

TEST_F(PosixCrossProcess, OldModuleBehindTheFallbackWindowIs14) {
  ASSERT_TRUE(StartServer({"--class", "FS98MAIN", "--module-version", "0x19980004"}));
  EXPECT_EQ(Link.Open(0), kCodeWrongModuleVersionFS98);
  EXPECT_FALSE(Link.IsOpen());
}

TEST_F(PosixCrossProcess, OldModuleBehindTheModuleWindowIs7) {
  ASSERT_TRUE(StartServer({"--module-version", "0x19980004"}));
  EXPECT_EQ(Link.Open(0), kCodeWrongModuleVersion);
}

TEST_F(PosixCrossProcess, StalledServerCostsOneTimeOutAndItsLateAnswerIsDropped) {
  ASSERT_TRUE(StartServer());
  const TTransportHandle window = Transport.FindModuleWindow(kModuleWindowClass);
  ASSERT_NE(window, 0u);
  const std::string name = MappingName(static_cast<std::uint32_t>(getpid()), 0xFFFF0003);
  const std::uint16_t atom = Transport.AddAtom(name);
  TTransportHandle mapping = 0;
  ASSERT_EQ(Transport.CreateMapping(name, kBlockSize, mapping), TMappingStatus::Created);
  std::uint8_t* view = Transport.MapView(mapping);
  ASSERT_NE(view, nullptr);
  const std::uint32_t message = Transport.RegisterMessage(kMessageName);
  StoreU32(view, kEndKind);

  Server.Signal(SIGSTOP);
  const auto start = std::chrono::steady_clock::now();
  const TSendOutcome stalled = Transport.Send(window, message, atom, 300);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(stalled.Delivered);
  EXPECT_EQ(stalled.LastError, 0u) << "a plain time-out";
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));
  EXPECT_LT(elapsed, std::chrono::milliseconds(1500));

  // The server wakes and answers the old message with success; that answer must not be read as the
  // answer to the next message, which the module refuses.
  Server.Signal(SIGCONT);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  StoreU32(view, 7);
  const TSendOutcome next = Transport.Send(window, message, atom, 2000);
  EXPECT_TRUE(next.Delivered);
  EXPECT_EQ(next.Result, 0u);

  Transport.UnmapView(view);
  Transport.CloseMapping(mapping);
  Transport.DeleteAtom(atom);
  Transport.ReleaseWindow(window);
}

TEST_F(PosixCrossProcess, ServerRefusesAnotherUser) {
  ASSERT_TRUE(StartServer({"--expect-uid", std::to_string(geteuid() + 1)}));
  std::uint32_t code = 0;
  EXPECT_FALSE(Link.Open(0, code));
  EXPECT_EQ(code, kCodeSendFailed);
  EXPECT_FALSE(Link.IsOpen());
}

}  // namespace
}  // namespace corvandel
