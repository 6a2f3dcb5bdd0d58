// The network relay in this process: its server on a thread of its own over a module emulator, the
// client's TCP transport over a real socket. Honest traffic byte-exact, every kind of bad client
// refused without harm to an honest one served meanwhile, the codes when the module or the relay
// does not answer, and the channel's own checks on frames within a session.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "RelayTestSupport.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TRelayChannel.h"
#include "simlink/TRelayServer.h"
#include "simlink/TTcpTransport.h"

namespace corvandel {
namespace {

using namespace fsuipc;
using namespace relaytest;
using wire::LoadU32;
using wire::StoreU32;
using TEvent = TRelayChannel::TEvent;

// The module behind the relay, which a test can make fail from its own thread.
class TSwitchableModule final : public TRelayModule {
 public:
  enum TMode { Answer, NoAnswer, SystemError, Stall };

  explicit TSwitchableModule(TRelayModule& inner) : Inner(inner) {}
  bool HasWindow(const std::string& windowClass) override { return Inner.HasWindow(windowClass); }
  std::uint64_t Instance(const std::string& windowClass) override { return Inner.Instance(windowClass); }
  TSendOutcome Exchange(const std::string& windowClass, std::uint8_t* block, std::size_t size,
                        std::uint32_t timeOutMs) override {
    TSendOutcome outcome;
    switch (Mode.load()) {
      case NoAnswer:
        return outcome;
      case SystemError:
        outcome.LastError = 1400;
        return outcome;
      case Stall:
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        break;
      case Answer:
        break;
    }
    return Inner.Exchange(windowClass, block, size, timeOutMs);
  }

  std::atomic<int> Mode{Answer};

 private:
  TRelayModule& Inner;
};

// Two clients at once, a second for a handshake or a frame to complete.
TRelayLimits TestLimits() {
  TRelayLimits limits;
  limits.MaxClients = 2;
  limits.HandshakeMs = 1000;
  limits.MessageMs = 1000;
  return limits;
}

class RelayServerTest : public ::testing::Test {
 protected:
  RelayServerTest() { FillPattern(Emulator); }
  void SetUp() override { StartServer(0); }
  ~RelayServerTest() override { StopServer(); }

  void StartServer(std::uint16_t port) {
    std::string error;
    ASSERT_TRUE(Server->Start("127.0.0.1", port, error)) << error;
    Port = Server->Port();
    Thread = std::thread([this] { Server->Run(); });
  }
  // Stops the server's thread; the module may be looked at afterwards.
  void StopServer() {
    if (!Thread.joinable()) return;
    Server->RequestStop();
    Thread.join();
    Server->Stop();
  }

  TModuleEmulator Emulator;
  TLoopbackTransport Loopback{Emulator};
  TTransportRelayModule Module{Loopback};
  TSwitchableModule Switch{Module};
  relay::TKey Key = MakeKey(7);
  TRelayLimits Limits = TestLimits();
  std::unique_ptr<TRelayServer> Server = std::make_unique<TRelayServer>(Switch, Key, [](const std::string&) {}, Limits);
  std::uint16_t Port = 0;
  std::thread Thread;
};

TEST_F(RelayServerTest, TheTrafficPollCrossesByteExactInOneRoundTripAndWritesComeBeforeReads) {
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
  console.Link.Close();
  EXPECT_FALSE(console.Transport.IsConnected()) << "Close gives the relay's place back";

  StopServer();
  // Each Process was one request and one exchange with the module, besides the window question.
  EXPECT_EQ(Emulator.BatchCount(), 3u) << "the version pass, the tables, the write and read";
  EXPECT_EQ(Server->ServedRequests(), Emulator.BatchCount() + 1);
}

TEST_F(RelayServerTest, AWrongKeyOpensNothingAndSaysWhy) {
  TTcpTransport transport("127.0.0.1", Port, MakeKey(8));
  TFSUIPC link(transport);
  std::uint32_t code = 99;
  EXPECT_FALSE(link.Open(0, code));
  EXPECT_EQ(code, kCodeNoModule);
  EXPECT_NE(transport.LastProblem().find("refused our key"), std::string::npos) << transport.LastProblem();
  StopServer();
  EXPECT_EQ(Emulator.BatchCount(), 0u);
}

// A module that rewrites a record's header: the client sees through the relay what it sees directly,
// the reads before that record copied, the rest left alone, and success.
class RelayHostileModule : public RelayServerTest {
 protected:
  void SetUp() override {
    Emulator.SetAfterExecute([](std::uint8_t* block, std::size_t) {
      // The offset of the third read (its header starts at 16 + 4 + 16 + 16 = 52).
      if (LoadU32(block) == kReadKind && LoadU32(block + 4) == 0xD000) StoreU32(block + 52 + 4, 0xBEEF);
    });
    RelayServerTest::SetUp();
  }
};

TEST_F(RelayHostileModule, RewritingAHeaderEndsTheRepliesThereAsOnADirectLink) {
  THonestPoller console("127.0.0.1", Port, Key);
  ASSERT_TRUE(console.Open()) << console.Problem;
  std::uint8_t first[4] = {};
  std::uint8_t second[4] = {};
  std::uint8_t third[4] = {};
  ASSERT_TRUE(console.Link.Read(0xD000, 4, first));
  ASSERT_TRUE(console.Link.Read(0xD004, 16, nullptr));
  ASSERT_TRUE(console.Link.Read(0xD020, 4, second));
  ASSERT_TRUE(console.Link.Read(0xD030, 4, third));
  std::uint32_t code = 99;
  EXPECT_TRUE(console.Link.Process(code)) << CodeName(code);
  EXPECT_EQ(first[0], Pattern(0xD000));
  EXPECT_EQ(second[0], 0) << "a read after the rewritten header was copied";
  EXPECT_EQ(third[0], 0);
}

class RelayBadClients : public RelayServerTest, public ::testing::WithParamInterface<TBadClientCase> {};

TEST_P(RelayBadClients, AreClosedWhileAnHonestClientGoesOnUnharmed) {
  THonestPoller console("127.0.0.1", Port, Key);
  ASSERT_TRUE(console.Open()) << console.Problem;
  console.Start();
  ASSERT_TRUE(console.WaitForPolls(3)) << console.Problem;

  TRawRelayClient bad;
  ASSERT_TRUE(bad.Connect(Port));
  GetParam().Misbehave(bad, Key, Port);
  const int before = console.Successes;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(bad.ClosedWithin(std::chrono::seconds(5))) << "the relay keeps the bad connection";
  if (GetParam().ClosedAtOnce) {
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900)) << "not at once";
  } else {
    EXPECT_GT(console.Successes, before) << "the honest client waited for the bad one";
  }
  EXPECT_TRUE(console.WaitForPolls(3)) << console.Problem;
  console.Stop();
  EXPECT_EQ(console.Failures, 0) << console.Problem;

  StopServer();
  EXPECT_EQ(Emulator.RefusedCount(), 0u) << "a bad block reached the module";
}

INSTANTIATE_TEST_SUITE_P(Relay, RelayBadClients, ::testing::ValuesIn(BadClientCases()),
                         [](const ::testing::TestParamInfo<TBadClientCase>& param) { return param.param.Name; });

TEST_F(RelayServerTest, AModuleThatDoesNotAnswerIs11AndAFailingOneIs12AndTheLinkRecovers) {
  THonestPoller console("127.0.0.1", Port, Key);
  ASSERT_TRUE(console.Open()) << console.Problem;
  std::uint8_t hour = 77;
  std::uint32_t code = 99;
  const struct {
    int Mode;
    std::uint32_t Code;
  } cases[] = {{TSwitchableModule::NoAnswer, kCodeSendTimedOut}, {TSwitchableModule::SystemError, kCodeSendFailed}};
  for (const auto& c : cases) {
    Switch.Mode = c.Mode;
    ASSERT_TRUE(console.Link.Read(fsoffset::kLocalHour, 1, &hour));
    EXPECT_FALSE(console.Link.Process(code));
    EXPECT_EQ(code, c.Code) << CodeName(code);
    EXPECT_EQ(hour, 77u);
    EXPECT_TRUE(console.Link.IsOpen());
    Switch.Mode = TSwitchableModule::Answer;
    std::string problem;
    EXPECT_TRUE(PollPatternTables(console.Link, problem)) << problem;
  }
}

TEST_F(RelayServerTest, ARelayThatIsGoneIs12AndTheLinkComesBackWithIt) {
  THonestPoller console("127.0.0.1", Port, Key);
  ASSERT_TRUE(console.Open()) << console.Problem;
  StopServer();
  std::string problem;
  EXPECT_FALSE(PollPatternTables(console.Link, problem));
  EXPECT_NE(problem.find("SendFailed"), std::string::npos) << problem;
  EXPECT_TRUE(console.Link.IsOpen());

  Server = std::make_unique<TRelayServer>(Switch, Key, [](const std::string&) {}, Limits);
  StartServer(Port);
  EXPECT_TRUE(PollPatternTables(console.Link, problem)) << problem;
}

// A client of the relay at the transport's level: the module's window and a block holding one read
// of the local hour.
struct THourExchange {
  THourExchange(std::uint16_t port, const relay::TKey& key, std::uint32_t sequence)
      : Transport("127.0.0.1", port, key) {
    Window = Transport.FindModuleWindow(kModuleWindowClass);
    Atom = Transport.AddAtom(MappingName(1, sequence));
    TTransportHandle mapping = 0;
    if (Transport.CreateMapping(MappingName(1, sequence), kBlockSize, mapping) != TMappingStatus::Created) return;
    std::uint8_t* view = Transport.MapView(mapping);
    StoreU32(view, kReadKind);
    StoreU32(view + 4, fsoffset::kLocalHour);
    StoreU32(view + 8, 1);
    StoreU32(view + 12, 0);
    StoreU32(view + 17, kEndKind);
  }
  TSendOutcome Send(std::uint32_t timeoutMs = 2000) {
    return Transport.Send(Window, Transport.RegisterMessage(kMessageName), Atom, timeoutMs);
  }

  TTcpTransport Transport;
  TTransportHandle Window = 0;
  std::uint16_t Atom = 0;
};

TEST_F(RelayServerTest, ARelayThatStallsIsATimeOutAndItsLateAnswerIsNotTaken) {
  THourExchange hour(Port, Key, 1);
  ASSERT_NE(hour.Window, 0u) << hour.Transport.LastProblem();

  Switch.Mode = TSwitchableModule::Stall;
  const TSendOutcome stalled = hour.Send(200);
  EXPECT_FALSE(stalled.Delivered);
  EXPECT_EQ(stalled.LastError, 0u) << "a plain time-out";
  Switch.Mode = TSwitchableModule::Answer;

  const TSendOutcome next = hour.Send(5000);
  EXPECT_TRUE(next.Delivered) << hour.Transport.LastProblem();
  EXPECT_EQ(next.Result, kModuleSuccess);
  hour.Transport.ReleaseWindow(hour.Window);
}

// The link thread's "Disconnect" frees it from a relay that keeps it waiting: the send ends as
// abandoned (not as a time-out, nor with the late answer), a sleep ends at once, and after Resume
// the link works again.
TEST_F(RelayServerTest, AbandonEndsAWaitingSendAndSleepAndResumeGoesOn) {
  THourExchange hour(Port, Key, 2);
  ASSERT_NE(hour.Window, 0u) << hour.Transport.LastProblem();

  Switch.Mode = TSwitchableModule::Stall;
  TSendOutcome waited;
  std::thread link([&] { waited = hour.Send(5000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  hour.Transport.Abandon();
  link.join();
  EXPECT_FALSE(waited.Delivered);
  EXPECT_EQ(waited.LastError, kErrorAbandoned);
  hour.Transport.Sleep(600000);  // returns at once while abandoned
  EXPECT_EQ(hour.Send(5000).LastError, kErrorAbandoned);

  hour.Transport.Resume();
  Switch.Mode = TSwitchableModule::Answer;
  const TSendOutcome next = hour.Send(5000);
  EXPECT_TRUE(next.Delivered) << hour.Transport.LastProblem();
  EXPECT_EQ(next.Result, kModuleSuccess);
  hour.Transport.ReleaseWindow(hour.Window);
}

// Another module in the place of the one a client found: its window is gone (kErrorWindowGone, which
// the client does not retry) on the connection it has and on a new one, whether the relay ran on or
// was restarted meanwhile; a client that looks again finds the new module. (A relay restarted in
// front of the same module serves on: see ARelayThatIsGone... above.)
TEST_F(RelayServerTest, AModuleReplacedBehindTheRelayLeavesTheWindowAClientFoundGone) {
  THourExchange kept(Port, Key, 3);
  THourExchange reconnecting(Port, Key, 4);
  ASSERT_NE(kept.Window, 0u) << kept.Transport.LastProblem();
  ASSERT_NE(reconnecting.Window, 0u) << reconnecting.Transport.LastProblem();
  ASSERT_TRUE(kept.Send().Delivered) << kept.Transport.LastProblem();
  ASSERT_TRUE(reconnecting.Send().Delivered) << reconnecting.Transport.LastProblem();

  Loopback.ReplaceModule();
  EXPECT_EQ(kept.Send().LastError, kErrorWindowGone);
  EXPECT_EQ(kept.Send().LastError, kErrorWindowGone) << "stays gone";

  StopServer();
  Server = std::make_unique<TRelayServer>(Switch, Key, [](const std::string&) {}, Limits);
  StartServer(Port);
  EXPECT_FALSE(reconnecting.Send().Delivered) << "the connection it had broke";
  EXPECT_EQ(reconnecting.Send().LastError, kErrorWindowGone) << reconnecting.Transport.LastProblem();

  THourExchange fresh(Port, Key, 5);
  ASSERT_NE(fresh.Window, 0u) << fresh.Transport.LastProblem();
  EXPECT_TRUE(fresh.Send().Delivered) << fresh.Transport.LastProblem();
}

// A relay whose module lives in its own process (the stand-in simulator's listener) is a new module
// each time it starts: a client that connects again after the restart finds its window gone.
TEST(RelayWithItsOwnModule, IsANewModuleWhenItStartsAgain) {
  TModuleEmulator emulator;
  FillPattern(emulator);
  std::mutex lock;
  TEmulatorRelayModule module(emulator, lock);
  const relay::TKey key = MakeKey(9);
  const auto serve = [&](std::uint16_t port, std::unique_ptr<TRelayServer>& server, std::thread& thread) {
    server = std::make_unique<TRelayServer>(module, key, [](const std::string&) {});
    std::string error;
    ASSERT_TRUE(server->Start("127.0.0.1", port, error)) << error;
    thread = std::thread([&server] { server->Run(); });
  };
  const auto stop = [](std::unique_ptr<TRelayServer>& server, std::thread& thread) {
    server->RequestStop();
    thread.join();
    server->Stop();
  };
  std::unique_ptr<TRelayServer> server;
  std::thread thread;
  ASSERT_NO_FATAL_FAILURE(serve(0, server, thread));
  const std::uint16_t port = server->Port();
  THourExchange client(port, key, 6);
  ASSERT_NE(client.Window, 0u) << client.Transport.LastProblem();
  ASSERT_TRUE(client.Send().Delivered) << client.Transport.LastProblem();

  stop(server, thread);
  EXPECT_FALSE(client.Send().Delivered) << "nobody listens";
  ASSERT_NO_FATAL_FAILURE(serve(port, server, thread));
  EXPECT_EQ(client.Send().LastError, kErrorWindowGone) << client.Transport.LastProblem();
  THourExchange fresh(port, key, 7);
  EXPECT_TRUE(fresh.Send().Delivered) << fresh.Transport.LastProblem();
  stop(server, thread);
}

TEST_F(RelayServerTest, ClientsPastTheLimitAreTurnedAwayAndTheOthersGoOn) {
  // The server of this fixture takes two clients at a time.
  THonestPoller first("127.0.0.1", Port, Key);
  THonestPoller second("127.0.0.1", Port, Key);
  ASSERT_TRUE(first.Open()) << first.Problem;
  ASSERT_TRUE(second.Open()) << second.Problem;
  THonestPoller third("127.0.0.1", Port, Key);
  EXPECT_FALSE(third.Open());
  std::string problem;
  EXPECT_TRUE(PollPatternTables(first.Link, problem)) << problem;
  EXPECT_TRUE(PollPatternTables(second.Link, problem)) << problem;
  second.Link.Close();
  EXPECT_TRUE(third.Open()) << "a place came free: " << third.Problem;
}

// Within a session every frame carries its place: the same frame again, or one from another
// session, fails its tag.
TEST(RelayChannel, AFrameReplayedWithinOrAcrossSessionsFailsItsTag) {
  const relay::TKey key = MakeKey(3);
  const auto connect = [](TRelayChannel& relayEnd, TRelayChannel& clientEnd) {
    ASSERT_TRUE(relayEnd.Begin());
    std::size_t taken = 0;
    clientEnd.Read(relayEnd.Outgoing().data(), relayEnd.Outgoing().size(), taken);
    relayEnd.Sent(relayEnd.Outgoing().size());
    ASSERT_EQ(relayEnd.Read(clientEnd.Outgoing().data(), clientEnd.Outgoing().size(), taken), TEvent::Authenticated);
    clientEnd.Sent(clientEnd.Outgoing().size());
    ASSERT_EQ(clientEnd.Read(relayEnd.Outgoing().data(), relayEnd.Outgoing().size(), taken), TEvent::Authenticated);
    relayEnd.Sent(relayEnd.Outgoing().size());
  };
  TRelayChannel relayEnd(TRelayChannel::TRole::Relay, key);
  TRelayChannel clientEnd(TRelayChannel::TRole::Client, key);
  connect(relayEnd, clientEnd);
  ASSERT_TRUE(clientEnd.SendFrame(relay::kFindWindow, LittleEndian({0})));
  const std::vector<std::uint8_t> frame = clientEnd.Outgoing();
  std::size_t taken = 0;
  ASSERT_EQ(relayEnd.Read(frame.data(), frame.size(), taken), TEvent::Frame);
  EXPECT_EQ(relayEnd.Read(frame.data(), frame.size(), taken), TEvent::Fault) << "replayed within the session";

  TRelayChannel otherRelay(TRelayChannel::TRole::Relay, key);
  TRelayChannel otherClient(TRelayChannel::TRole::Client, key);
  connect(otherRelay, otherClient);
  EXPECT_EQ(otherRelay.Read(frame.data(), frame.size(), taken), TEvent::Fault) << "replayed in another session";
}

}  // namespace
}  // namespace corvandel
