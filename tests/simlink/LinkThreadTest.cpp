// The link thread over the module emulator: jobs in order with their continuations on the caller's
// thread, abandoning, the health it reports, and shutting down with and without a module that
// answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TLinkPump.h"
#include "simlink/FSOffsets.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TLinkThread.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"

namespace corvandel {
namespace {

using namespace fsuipc;

class LinkThreadTest : public ::testing::Test {
 protected:
  // Opens the link on the thread and registers one hot key; the open's code.
  std::uint32_t Open() {
    auto code = std::make_shared<std::uint32_t>(99);
    Link.Submit([code](TFSUIPC& client) {
      *code = client.Open(0);
      if (*code == kCodeOk) client.RegisterHotKey(57);
    });
    EXPECT_TRUE(Pump.Drain(Link));
    return *code;
  }

  // Reads the module version in one exchange; the exchange's code.
  std::uint32_t Exchange() {
    auto code = std::make_shared<std::uint32_t>(99);
    Link.Submit([code](TFSUIPC& client) {
      std::uint32_t version = 0;
      client.Read(fsoffset::kModuleVersion, 4, &version);
      client.Process(*code);
    });
    EXPECT_TRUE(Pump.Drain(Link));
    return *code;
  }

  TModuleEmulator Emulator;
  TLoopbackTransport Transport{Emulator};
  TLinkPump Pump;
  TLinkThread Link{Transport, Pump.Poster()};
};

TEST_F(LinkThreadTest, JobsRunInOrderAndTheirContinuationsOnTheCallersThread) {
  ASSERT_EQ(Open(), kCodeOk);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::string> seen;
  auto onLink = std::make_shared<std::vector<int>>();
  for (int i = 0; i < 3; ++i) {
    Link.Submit(
        [onLink, i, caller](TFSUIPC& client) {
          EXPECT_NE(std::this_thread::get_id(), caller);
          EXPECT_TRUE(client.IsOpen());
          onLink->push_back(i);
        },
        [&seen, i, caller] {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          seen.push_back("done " + std::to_string(i));
        });
  }
  ASSERT_TRUE(Pump.Drain(Link));
  EXPECT_EQ(*onLink, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(seen, (std::vector<std::string>{"done 0", "done 1", "done 2"}));
  EXPECT_TRUE(Link.Idle());
}

TEST_F(LinkThreadTest, AbandonDropsQueuedJobsAndEveryContinuationNotYetRun) {
  ASSERT_EQ(Open(), kCodeOk);
  int continuations = 0;
  auto ran = std::make_shared<std::atomic<int>>(0);
  Link.Submit([ran](TFSUIPC&) { ++*ran; }, [&] { ++continuations; });
  // The first job has surely run and posted its continuation when the second has run.
  auto gate = std::make_shared<std::atomic<bool>>(false);
  Link.Submit([gate](TFSUIPC&) { *gate = true; });
  while (!*gate)
    std::this_thread::yield();
  Link.Abandon();
  Link.Submit([ran](TFSUIPC&) { *ran += 10; }, [&] { continuations += 10; });
  ASSERT_TRUE(Pump.Drain(Link));
  EXPECT_EQ(*ran, 11);
  EXPECT_EQ(continuations, 10) << "only the continuation of the job handed in after Abandon runs";
}

TEST_F(LinkThreadTest, HealthFollowsTheModulesAnswers) {
  ASSERT_EQ(Open(), kCodeOk);
  EXPECT_FALSE(Link.Health().Failing);

  const auto before = std::chrono::system_clock::now();
  Emulator.FailSends(TSendFailure::TimeOut);
  EXPECT_EQ(Exchange(), kCodeSendTimedOut);
  TLinkHealth health = Link.Health();
  EXPECT_TRUE(health.Failing);
  EXPECT_FALSE(health.ModuleGone);
  EXPECT_GE(health.FailingSince, before);
  const auto since = health.FailingSince;
  EXPECT_EQ(Exchange(), kCodeSendTimedOut);
  EXPECT_EQ(Link.Health().FailingSince, since) << "since the first unanswered exchange";

  // A refusal is an answer: the module listens.
  Emulator.ClearSendFailures();
  Emulator.PlanSends({TSendFailure::NotSuccess});
  EXPECT_EQ(Exchange(), kCodeModuleRefused);
  EXPECT_FALSE(Link.Health().Failing);

  // The module ends and another takes its place: the window is gone, without nine attempts.
  Transport.ReplaceModule();
  const auto sends = Transport.SendAttempts();
  EXPECT_EQ(Exchange(), kCodeSendFailed);
  EXPECT_EQ(Transport.SendAttempts(), sends + 1);
  health = Link.Health();
  EXPECT_TRUE(health.Failing);
  EXPECT_TRUE(health.ModuleGone);
  Link.ResetHealth();
  EXPECT_FALSE(Link.Health().Failing);
  EXPECT_FALSE(Link.Health().ModuleGone);
}

TEST_F(LinkThreadTest, ShutdownFreesTheHotKeysOfAModuleThatAnswers) {
  ASSERT_EQ(Open(), kCodeOk);
  ASSERT_EQ(Emulator.HotKeySlotKey(0), 57);
  Link.Shutdown();
  EXPECT_EQ(Emulator.HotKeySlotKey(0), 0);
  EXPECT_EQ(Transport.HeldObjects(), 0u);
  Link.Shutdown();  // harmless again
}

TEST_F(LinkThreadTest, ShutdownOnlyDropsTheLinkOfAModuleThatStoppedAnswering) {
  ASSERT_EQ(Open(), kCodeOk);
  Emulator.FailSends(TSendFailure::TimeOut);
  ASSERT_EQ(Exchange(), kCodeSendTimedOut);
  const auto sends = Transport.SendAttempts();
  Link.Shutdown();
  EXPECT_EQ(Transport.SendAttempts(), sends) << "no exchange with a module that does not answer";
  EXPECT_EQ(Emulator.HotKeySlotKey(0), 57);
  EXPECT_EQ(Transport.HeldObjects(), 0u);
}

}  // namespace
}  // namespace corvandel
