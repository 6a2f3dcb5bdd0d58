// The real corvandel-sim program on a private socket directory, driven the way the console and its
// operator drive it: the client opens the link over the POSIX transport, reads the traffic, removes
// an aircraft, and sees a key pressed on the simulator's standard input once; a console on another
// machine does the same through the network relay's listener.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TSimulatorProcess.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/RelayKeyFile.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TPosixTransport.h"
#include "simlink/TTcpTransport.h"

namespace corvandel {
namespace {

using namespace std::chrono_literals;

// Each test gets its own private socket folder, so the program's sockets and key files never meet
// those of other runs.
class SimulatorProgram : public ::testing::Test {
 protected:
  // Fixed seed, sample data and a 09:15 start make traffic and clock repeatable. Start only
  // succeeds once the program has printed its "ready " line, so the socket exists before the link
  // opens.
  bool Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{
        "--socket-dir", Dir.Path, "--seed", "11", "--data", CORVANDEL_SAMPLE_AIRPORTS, "--time", "09:15"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Process.Start(args) && !Process.WaitFor("ready ").empty();
  }

  TPrivateFolder Dir;
  TSimulatorProcess Process;
  // Members are built in declaration order: Dir must exist before Transport takes its path, and
  // Transport before Link.
  TPosixTransport Transport{Dir.Path};
  TFSUIPC Link{Transport};
};

TEST_F(SimulatorProgram, ServesTrafficRemovesAircraftAndPressesKeys) {
  ASSERT_TRUE(Start());
  // An eight-character prefix comes before the space that starts " ready", so the match must be at
  // position 8 of the very first line.
  EXPECT_EQ(Process.Lines.front().find(" ready socket=" + Dir.Path + "/UIPCMAIN airport=EDDN "), 8u)
      << "the ready line comes first";
  // The program is started without --fs-version, and a client asking for 7 is accepted.
  ASSERT_EQ(Link.Open(7), fsuipc::kCodeOk);
  EXPECT_FALSE(Process.WaitFor("client-connected clients=1").empty());
  EXPECT_FALSE(Process.WaitFor("version-check client=1004").empty());
  // Codes 48 and 57 take slots 0 and 1 in the order they are registered, which the log confirms
  // for the second one.
  Link.RegisterHotKey(48);
  Link.RegisterHotKey(57);
  EXPECT_FALSE(Process.WaitFor("hotkey-registered slot=1 code=57").empty());

  // Slots 0-99 hold the ground table and 100-199 the airborne one, and all 400 reads go out in a
  // single Process call.
  std::vector<std::array<std::uint8_t, 40>> entries(200);
  std::vector<std::array<std::uint8_t, 20>> supplements(200);
  for (int i = 0; i < fsoffset::kTrafficTableLength; ++i) {
    Link.Read(fsoffset::GroundTrafficEntry(i), 40, entries[i].data());
    Link.Read(fsoffset::GroundTrafficSupplement(i), 20, supplements[i].data());
    Link.Read(fsoffset::AirborneTrafficEntry(i), 40, entries[100 + i].data());
    Link.Read(fsoffset::AirborneTrafficSupplement(i), 20, supplements[100 + i].data());
  }
  std::uint32_t code = 0;
  ASSERT_TRUE(Link.Process(code)) << fsuipc::CodeName(code);
  std::vector<std::int32_t> ids;
  for (const auto& entry : entries) {
    std::int32_t id = 0;
    std::memcpy(&id, entry.data() + fsoffset::kEntryId, 4);
    if (id != 0) ids.push_back(id);
  }
  // At least 100 and at most 190 aircraft are listed across both tables, the same range the
  // in-process tests check.
  EXPECT_GE(ids.size(), 100u);
  EXPECT_LE(ids.size(), 190u);

  // The delete-aircraft command's three writes in one batch.
  const std::int32_t victim = ids.front();
  // All three words must arrive in the same batch for the removal to happen; the id and both
  // parameter words go in one Process call.
  const std::uint32_t param = fsoffset::kRemoveAircraftParamValue;
  Link.Write(fsoffset::kRemoveAircraftId, 4, &victim);
  Link.Write(fsoffset::kRemoveAircraftParam1, 4, &param);
  Link.Write(fsoffset::kRemoveAircraftParam2, 4, &param);
  ASSERT_TRUE(Link.Process(code)) << fsuipc::CodeName(code);
  EXPECT_FALSE(Process.WaitFor("removed id=" + std::to_string(victim) + " callsign=").empty());

  // The pilot presses 9 in the simulator.
  EXPECT_FALSE(Link.HotKeyPressed(57));
  // "key 9" on standard input presses the key that is registered as code 57.
  ASSERT_TRUE(Process.Send("key 9"));
  ASSERT_FALSE(Process.WaitFor("key-pressed key=9 code=57").empty());
  EXPECT_FALSE(Link.HotKeyPressed(48));
  // Only code 57 reports the press, and asking consumes it, so the next question answers false.
  EXPECT_TRUE(Link.HotKeyPressed(57));
  EXPECT_FALSE(Link.HotKeyPressed(57));

  // An unknown command only logs an error; the program keeps running and later obeys quit.
  ASSERT_TRUE(Process.Send("bogus line"));
  EXPECT_FALSE(Process.WaitFor("error text=unknown command").empty());
  // Closing the link frees the client's hot keys.
  Link.Close();
  EXPECT_FALSE(Process.WaitFor("hotkey-freed").empty());
  ASSERT_TRUE(Process.Send("quit"));
  EXPECT_FALSE(Process.WaitFor("stopped").empty());
  // A quit that ends cleanly gives exit status 0.
  EXPECT_EQ(Process.Wait(), 0);
}

TEST_F(SimulatorProgram, VersionOptionsReachTheConsolesChecks) {
  // With --fs-version 8 a client that asks for 7 is turned away with the wrong-version code and
  // one that asks for 8 is accepted.
  ASSERT_TRUE(Start({"--fs-version", "8", "--aircraft", "100"}));
  EXPECT_EQ(Link.Open(7), fsuipc::kCodeWrongSimulatorVersion);
  EXPECT_EQ(Link.Open(8), fsuipc::kCodeOk);
}

TEST_F(SimulatorProgram, ServesConsolesOverTheRelayListenerThatHoldTheKey) {
  const std::string keyFile = Dir.Path + "/keys/relay.key";
  // Port 0 lets the system choose a free port, which is then read from the ready line. The key
  // file sits in a subfolder the test does not create.
  ASSERT_TRUE(Start({"--listen", "127.0.0.1:0", "--key-file", keyFile}));
  const std::string ready = Process.Lines.front();
  const std::size_t at = ready.find(" relay=127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << ready;
  const auto port = static_cast<std::uint16_t>(std::stoi(ready.substr(at + 17)));
  // The program creates the key file itself, and the test loads it only after the log says it
  // exists.
  EXPECT_FALSE(Process.WaitFor("relay-key created=" + keyFile).empty());
  relay::TKey key{};
  std::string error;
  ASSERT_TRUE(relay::LoadKeyFile(keyFile, key, error)) << error;

  TTcpTransport tcp("127.0.0.1", port, key);
  TFSUIPC remote(tcp);
  ASSERT_EQ(remote.Open(7), fsuipc::kCodeOk) << tcp.LastProblem();
  EXPECT_FALSE(Process.WaitFor("relay text=authenticated 127.0.0.1:").empty());
  std::uint8_t clock[3] = {};
  remote.Read(fsoffset::kLocalHour, 3, clock);
  std::uint32_t code = 0;
  ASSERT_TRUE(remote.Process(code)) << fsuipc::CodeName(code);
  // The hour reads 9 because the program was started with --time 09:15.
  EXPECT_EQ(clock[0], 9);
  remote.RegisterHotKey(57);
  // This client's only hot key takes slot 0: the relay client has its own registrations.
  EXPECT_FALSE(Process.WaitFor("hotkey-registered slot=0 code=57").empty());
  ASSERT_TRUE(Process.Send("key 9"));
  ASSERT_FALSE(Process.WaitFor("key-pressed key=9 code=57").empty());
  EXPECT_TRUE(remote.HotKeyPressed(57));
  remote.Close();

  relay::TKey wrong = key;
  // Flipping one bit of the key is enough for the relay to refuse the console.
  wrong[0] ^= 1;
  TTcpTransport stranger("127.0.0.1", port, wrong);
  TFSUIPC strangerLink(stranger);
  // A refused key makes Open report that no module is there.
  EXPECT_EQ(strangerLink.Open(0), fsuipc::kCodeNoModule);
  bool refused = false;
  // The refusal is logged asynchronously, so the output is polled up to 100 times at 50 ms, about
  // five seconds in all.
  for (int i = 0; i < 100 && !refused; ++i) {
    Process.Collect(50ms);
    for (const std::string& line : Process.Lines)
      refused = refused || (line.find(" relay text=closed 127.0.0.1:") != std::string::npos &&
                            line.find(": wrong key") != std::string::npos);
  }
  EXPECT_TRUE(refused) << "the refusal is logged";

  ASSERT_TRUE(Process.Send("quit"));
  EXPECT_FALSE(Process.WaitFor("stopped").empty());
  EXPECT_EQ(Process.Wait(), 0);
}

TEST_F(SimulatorProgram, RefusesAnUnknownAirportWithAMessage) {
  // An airport missing from the data file stops the program before it gets ready, with exit status
  // 1.
  EXPECT_FALSE(Start({"--airport", "XXXX"}));
  EXPECT_EQ(Process.Wait(), 1);
}

}  // namespace
}  // namespace corvandel
