// The console's side on Linux against corvandel-relay.exe under Wine against the Windows module
// program under Wine: Linux -> TCP -> relay -> window message -> mapping -> module and back. The
// traffic poll byte-exact, every kind of bad client refused (and logged) while an honest one is
// served, and a module that goes away and comes back.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "WineProcess.h"
#include "simlink/RelayKeyFile.h"
#include "simlink/RelayTestSupport.h"

namespace corvandel {
namespace {

using namespace fsuipc;
using namespace relaytest;
using winetest::TWineProcess;
using winetest::WindowsPath;

// One module and one relay for the whole suite: starting Windows programs takes a while.
class RelayUnderWine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Folder = std::make_unique<TTempFolder>();
    Module = std::make_unique<TWineProcess>();
    ASSERT_TRUE(Module->Start("win32_module_emulator.exe", {"--pattern"}, "ready")) << "the module did not start";
    Relay = std::make_unique<TWineProcess>();
    const std::string keyFile = Folder->Path + "/relay/relay.key";
    ASSERT_TRUE(Relay->Start("corvandel-relay.exe",
                             {"--listen", "127.0.0.1:0", "--key-file", WindowsPath(keyFile), "--client-timeout-ms", "1000"},
                             " ready "))
        << "the relay did not start";
    const std::size_t at = Relay->ReadyLine.find("listen=127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << Relay->ReadyLine;
    Port = static_cast<std::uint16_t>(std::stoi(Relay->ReadyLine.substr(at + 17)));
    EXPECT_TRUE(Relay->Logged("made a new key", std::chrono::seconds(1)));

    // The user copies the relay's key file to the console's machine, readable only by them.
    const std::string copy = Folder->Path + "/relay.key";
    std::filesystem::copy_file(keyFile, copy);
    chmod(copy.c_str(), 0600);
    std::string error;
    ASSERT_TRUE(relay::LoadKeyFile(copy, Key, error)) << error;
  }

  static void TearDownTestSuite() {
    Relay.reset();
    Module.reset();
    Folder.reset();
  }

  static inline std::unique_ptr<TTempFolder> Folder;
  static inline std::unique_ptr<TWineProcess> Module;
  static inline std::unique_ptr<TWineProcess> Relay;
  static inline std::uint16_t Port = 0;
  static inline relay::TKey Key{};
};

TEST_F(RelayUnderWine, TheTrafficPollCrossesLinuxTcpRelayWindowMessageAndMappingByteExact) {
  THonestPoller console("127.0.0.1", Port, Key);
  ASSERT_TRUE(console.Open()) << console.Problem;
  EXPECT_EQ(console.Link.GetFSVersion(), 7u);
  std::string problem;
  EXPECT_TRUE(PollPatternTables(console.Link, problem)) << problem;

  const std::int32_t written = -123;
  std::int32_t back = 0;
  ASSERT_TRUE(console.Link.Write(fsoffset::kRemoveAircraftId, 4, &written));
  ASSERT_TRUE(console.Link.Read(fsoffset::kRemoveAircraftId, 4, &back));
  std::uint32_t code = 99;
  ASSERT_TRUE(console.Link.Process(code)) << CodeName(code);
  EXPECT_EQ(back, -123);

  console.Link.RegisterHotKey(48);
  console.Link.RegisterHotKey(57);
  EXPECT_EQ(console.Link.GetKeySlots().size(), 2u);
  EXPECT_FALSE(console.Link.HotKeyPressed(48));
  console.Link.Close();
}

class RelayUnderWineBadClients : public RelayUnderWine, public ::testing::WithParamInterface<TBadClientCase> {};

TEST_P(RelayUnderWineBadClients, AreClosedAndLoggedWhileAnHonestClientGoesOnUnharmed) {
  THonestPoller console("127.0.0.1", Port, Key);
  ASSERT_TRUE(console.Open()) << console.Problem;
  console.Start();
  ASSERT_TRUE(console.WaitForPolls(3)) << console.Problem;

  const std::size_t logged = Relay->Lines.size();
  TRawRelayClient bad;
  ASSERT_TRUE(bad.Connect(Port));
  GetParam().Misbehave(bad, Key, Port);
  const int before = console.Successes;
  EXPECT_TRUE(bad.ClosedWithin(std::chrono::seconds(5))) << "the relay keeps the bad connection";
  if (!GetParam().ClosedAtOnce) {
    EXPECT_GT(console.Successes, before) << "the honest client waited for the bad one";
  }
  EXPECT_TRUE(console.WaitForPolls(3)) << console.Problem;
  console.Stop();
  EXPECT_EQ(console.Failures, 0) << console.Problem;

  // The relay says why it closed the bad connection.
  bool closed = false;
  for (int i = 0; i < 40 && !closed; ++i) {
    Relay->Collect(std::chrono::milliseconds(50));
    for (std::size_t line = logged; line < Relay->Lines.size() && !closed; ++line)
      closed = Relay->Lines[line].find(" closed 127.0.0.1:") != std::string::npos;
  }
  EXPECT_TRUE(closed) << "no closing logged";
}

INSTANTIATE_TEST_SUITE_P(Wine, RelayUnderWineBadClients, ::testing::ValuesIn(BadClientCases()),
                         [](const ::testing::TestParamInfo<TBadClientCase>& param) { return param.param.Name; });

// A module that goes away is 12 through the relay; the module started in its place has a window of
// its own, which the old link does not take for its module's: the client connects to it anew (as the
// console does by itself), and then the poll goes through.
TEST_F(RelayUnderWine, AModuleThatGoesAwayIs12ThroughTheRelayAndItsSuccessorIsReachedAnew) {
  THonestPoller console("127.0.0.1", Port, Key);
  ASSERT_TRUE(console.Open()) << console.Problem;
  Module->Kill();
  std::string problem;
  EXPECT_FALSE(PollPatternTables(console.Link, problem));
  EXPECT_NE(problem.find("SendFailed"), std::string::npos) << problem;
  EXPECT_TRUE(console.Link.IsOpen());

  Module = std::make_unique<TWineProcess>();
  ASSERT_TRUE(Module->Start("win32_module_emulator.exe", {"--pattern"}, "ready"));
  EXPECT_FALSE(PollPatternTables(console.Link, problem)) << "the old window's module is gone";
  console.Link.Close();
  ASSERT_TRUE(console.Open()) << console.Problem;
  EXPECT_TRUE(PollPatternTables(console.Link, problem)) << problem;
}

}  // namespace
}  // namespace corvandel
