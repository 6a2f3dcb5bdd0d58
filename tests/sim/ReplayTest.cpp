// A session recorded from the stand-in simulator through the real client, played back through the
// module side: a client sees every poll as it was recorded, at its recorded moment scaled by the
// speed; removals act on the replayed traffic; recorded commands are listed as they pass and the
// pilot's recorded answers press their keys again; --from finds its poll, over midnight too.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "corvandel-sim/TReplay.h"
#include "corvandel-sim/TSimulator.h"
#include "record/RecordingTestSupport.h"
#include "record/TLinkSampler.h"
#include "record/TRecordingReader.h"
#include "simlink/FSUIPCProtocol.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/WireFormat.h"

namespace corvandel {
namespace {

// Base of the recorded times. The replay counts from its own start at 0, so only offsets from this
// value matter, such as 1100 ms for poll 1.
constexpr std::int64_t kStartMs = 1'700'000'000'000;

// Records `polls` polls of the stand-in simulator, one a second, as a client reads them, with the
// operator's commands and the pilot's answers in between; the polls as recorded.
std::vector<TRecordedPoll> RecordLiveSession(const std::string& path, int polls) {
  // The simulator is read through the loopback transport and the same sampler a client uses, so
  // the recorded polls are what a client sees.
  const TSimWorld world = SampleAirports();
  TModuleEmulator emulator;
  TLogCapture capture;
  TSimSettings settings;
  settings.Seed = 5;
  settings.AircraftCount = 60;
  settings.StartSecondsOfDay = 9 * 3600 + 15 * 60;
  settings.WarmUpSeconds = 900;
  TSimulator simulator(emulator, world, *world.FindAirport("EDDN"), settings, capture.Log);
  simulator.Start();
  TLoopbackTransport transport(emulator);
  TFSUIPC link(transport);
  EXPECT_EQ(link.Open(0), fsuipc::kCodeOk);
  TLinkSampler sampler(link, "EDDN");

  TRecordingWriter writer;
  TRecordingOptions options;
  options.Path = path;
  options.Name = "live";
  std::string error;
  EXPECT_TRUE(writer.Open(options, kStartMs, error)) << error;
  std::vector<TRecordedPoll> recorded;
  for (int i = 0; i < polls; ++i) {
    TRecordedPoll poll;
    EXPECT_TRUE(sampler.Sample(poll));
    // Poll i is stamped kStartMs + i * 1100, the schedule the replay tests expect.
    poll.TimeMs = kStartMs + i * 1100;
    EXPECT_TRUE(writer.WritePoll(poll, error)) << error;
    recorded.push_back(poll);
    TRecordedCommand command;
    // Each command falls 500 ms after its poll, and only polls 2, 4 and 5 get one: a message, an
    // answer and a runway closure.
    command.TimeMs = poll.TimeMs + 500;
    if (i == 2) {
      command.Kind = TCommandKind::Message;
      command.Typed = "hello";
      command.Text = "DLH12 hello";
      EXPECT_TRUE(writer.WriteCommand(command, error));
    } else if (i == 4) {
      command.Kind = TCommandKind::Answer;
      // '9' has character code 57, which the replay reports as code=57 and presses again as key 9.
      command.Key = '9';
      command.Text = "Roger!";
      EXPECT_TRUE(writer.WriteCommand(command, error));
    } else if (i == 5) {
      command.Kind = TCommandKind::RunwayClosure;
      command.Runway = 28;
      // A designator of -1 is listed as "designator=none".
      command.Designator = -1;
      EXPECT_TRUE(writer.WriteCommand(command, error));
    }
    simulator.Tick();
  }
  writer.Close();
  return recorded;
}

class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from a fresh 12-poll recording and an open reader.
    Recorded = RecordLiveSession(Folder.File("live.sqlite"), 12);
    std::string error;
    ASSERT_TRUE(Reader.Open(Folder.File("live.sqlite"), error)) << error;
  }

  void Play(TReplaySettings settings = {}) {
    // Created on demand so that each test can choose its settings; it serves through Emulator,
    // which Transport, Link and Sampler reach.
    Player = std::make_unique<TReplay>(Emulator, Reader, settings, Capture.Log);
    std::string error;
    ASSERT_TRUE(Player->Start(0, error)) << error;
    // The link is opened only after Start, when the first poll is already being served.
    ASSERT_EQ(Link.Open(0), fsuipc::kCodeOk);
  }

  void AdvanceTo(std::int64_t nowMs) {
    std::string error;
    ASSERT_TRUE(Player->Advance(nowMs, error)) << error;
  }

  TRecordedPoll Sample() {
    TRecordedPoll poll;
    EXPECT_TRUE(Sampler.Sample(poll));
    return poll;
  }

  static bool Lists(const TWorldSnapshot& world, std::int32_t id) {
    // An id counts as listed if it appears in either the ground table or the airborne table.
    for (const TTrafficTable* table : {&world.Ground, &world.Airborne}) {
      for (const TTrafficListing& listing : *table) {
        if (listing.Entry.Id == id) return true;
      }
    }
    return false;
  }

  TRecordingFolder Folder;
  std::vector<TRecordedPoll> Recorded;
  TRecordingReader Reader;
  TModuleEmulator Emulator;
  TLogCapture Capture;
  std::unique_ptr<TReplay> Player;
  // Declared after Emulator, so these are built after the emulator they reach and destroyed before
  // it.
  TLoopbackTransport Transport{Emulator};
  TFSUIPC Link{Transport};
  TLinkSampler Sampler{Link, "EDDN"};
};

TEST_F(Replay, ClientSeesEveryPollAsRecordedAtItsMoment) {
  Play();
  for (std::size_t i = 0; i < Recorded.size(); ++i) {
    // With default settings, poll i is due at i * 1100 ms, its recorded offset from the first
    // poll.
    const std::int64_t due = static_cast<std::int64_t>(i) * 1100;
    if (i > 0) {
      // This is measured at the previous poll's moment. For i = 3 that is 2200 ms, and the message
      // recorded at 2700 ms comes first, so the wait is 500. For i = 5 and 6 the answer and the
      // closure come first in the same way.
      EXPECT_EQ(Player->MsUntilDue(due - 1100), i == 3 || i == 5 || i == 6 ? 500 : 1100) << "poll " << i;
      // One millisecond early, the previous poll is still current.
      AdvanceTo(due - 1);
      EXPECT_EQ(Player->CurrentIndex(), i - 1) << "not yet due";
    }
    AdvanceTo(due);
    const TRecordedPoll seen = Sample();
    const std::string where = "poll " + std::to_string(i);
    ExpectSameWorld(Recorded[i].World, seen.World, where);
    EXPECT_NEAR(seen.World.Own.AltitudeFt, Recorded[i].World.Own.AltitudeFt, 1e-6) << where;
    EXPECT_EQ(seen.Weather, Recorded[i].Weather) << where;
  }
  // The last poll is the end; it stays served.
  EXPECT_TRUE(Player->Finished());
  // Going past the end must log "replay-end" exactly once.
  AdvanceTo(static_cast<std::int64_t>(Recorded.size()) * 1100);
  EXPECT_EQ(Capture.Find("replay-end", "polls=12").size(), 1u);
  ExpectSameWorld(Recorded.back().World, Sample().World, "after the end");
}

TEST_F(Replay, ListsRecordedCommandsAsTheyPassAndPressesTheAnswersKeys) {
  Play();
  // Registered before the answer is due, so the replayed key press reaches the link.
  Link.RegisterHotKey('9');
  // At 499 ms after poll 2 the message is not yet due; at 500 ms it is listed once, stamped with
  // the clock of poll 2.
  AdvanceTo(2 * 1100 + 499);
  EXPECT_TRUE(Capture.Find("recorded-message").empty());
  AdvanceTo(2 * 1100 + 500);
  ASSERT_EQ(Capture.Find("recorded-message").size(), 1u);
  EXPECT_EQ(Capture.Find("recorded-message").front(),
            TSimEventLog::ClockText(Recorded[2].World.SecondsOfDay) + " recorded-message text=DLH12 hello");
  AdvanceTo(4 * 1100 + 500);
  EXPECT_EQ(Capture.Find("recorded-answer", "code=57 text=Roger!").size(), 1u);
  EXPECT_EQ(Capture.Find("key-pressed", "key=9").size(), 1u);
  EXPECT_TRUE(Link.HotKeyPressed('9'));
  // At speed 1000 the rest passes at once: every command is still listed, in order.
  AdvanceTo(60'000);
  EXPECT_EQ(Capture.Find("recorded-runway-closure", "runway=28 designator=none").size(), 1u);
  EXPECT_TRUE(Player->Finished());
}

TEST_F(Replay, RemovalsActOnTheReplayedTraffic) {
  Play();
  AdvanceTo(1100);
  // Takes the first airborne aircraft, falling back to the first one on the ground when that id is
  // 0.
  const std::int32_t victim = Recorded[1].World.Airborne[0].Entry.Id != 0
                                  ? Recorded[1].World.Airborne[0].Entry.Id
                                  : Recorded[1].World.Ground[0].Entry.Id;
  ASSERT_NE(victim, 0);
  ASSERT_TRUE(Lists(Sample().World, victim));
  // The removal is sent through the protocol as a client would send it, and Process exchanges it
  // with the module side.
  wire::QueueRemoveRequest(Link, victim);
  ASSERT_TRUE(Link.Process());
  EXPECT_EQ(Capture.Find("removed", "id=" + std::to_string(victim)).size(), 1u);
  EXPECT_FALSE(Lists(Sample().World, victim));
  // Later polls, from 2200 ms to 12100 ms, keep the aircraft out even though the recording still
  // lists it in each of them.
  for (std::int64_t now = 2200; now <= 11 * 1100; now += 1100) {
    AdvanceTo(now);
    const TRecordedPoll seen = Sample();
    EXPECT_FALSE(Lists(seen.World, victim)) << "still gone at " << now;
    EXPECT_TRUE(Lists(Recorded[static_cast<std::size_t>(now / 1100)].World, victim));
  }
  // Asked again (a closed runway asks every poll), or for an id that is not there: said once.
  wire::QueueRemoveRequest(Link, victim);
  wire::QueueRemoveRequest(Link, -424242);
  ASSERT_TRUE(Link.Process());
  wire::QueueRemoveRequest(Link, -424242);
  ASSERT_TRUE(Link.Process());
  // Repeating the removed id adds no second "removed" line, and the unknown id, asked for twice,
  // gives a single "remove-unknown" line.
  EXPECT_EQ(Capture.Find("removed").size(), 1u);
  EXPECT_EQ(Capture.Find("remove-unknown", "id=-424242 by=client").size(), 1u);
}

TEST_F(Replay, SpeedScalesTheWaitsAndPauseHoldsThePicture) {
  TReplaySettings settings;
  settings.Speed = 10;
  Play(settings);
  // Speed 10 shortens the 1100 ms recorded gap to 110 ms.
  EXPECT_EQ(Player->MsUntilDue(0), 110);
  AdvanceTo(110);
  EXPECT_EQ(Player->CurrentIndex(), 1u);
  EXPECT_TRUE(Player->HandleInputLine("pause", 150));
  // -1 while paused: nothing is due.
  EXPECT_EQ(Player->MsUntilDue(150), -1);
  AdvanceTo(5000);
  EXPECT_EQ(Player->CurrentIndex(), 1u) << "paused";
  EXPECT_TRUE(Player->HandleInputLine("resume", 5000));
  // 40 ms of the 110 had passed before the pause.
  EXPECT_EQ(Player->MsUntilDue(5000), 70);
  AdvanceTo(5070);
  EXPECT_EQ(Player->CurrentIndex(), 2u);
  EXPECT_TRUE(Player->HandleInputLine("status", 5070));
  // The status counts polls from 1, so index 2 shows as "poll=3/12".
  EXPECT_EQ(Capture.Find("status", "replay=playing poll=3/12 speed=10").size(), 1u);
  EXPECT_TRUE(Player->HandleInputLine("weather EDDN qnh 990", 5070));
  // The weather command is refused during replay with an error line, yet HandleInputLine still
  // returns true.
  EXPECT_EQ(Capture.Find("error", "not available while replaying").size(), 1u);
  // Of the commands sent here, only quit returns false.
  EXPECT_FALSE(Player->HandleInputLine("quit", 5070));
}

// A recording with polls at the given simulator times, one a second apart in recorded time except
// for the gaps given (recorded seconds before the poll).
std::string RecordingAt(const TRecordingFolder& folder, const std::vector<int>& secondsOfDay,
                        const std::vector<int>& gapsBefore = {}) {
  TRecordingWriter writer;
  TRecordingOptions options;
  options.Path = folder.File("times.sqlite");
  std::string error;
  EXPECT_TRUE(writer.Open(options, kStartMs, error)) << error;
  std::int64_t time = kStartMs;
  for (std::size_t i = 0; i < secondsOfDay.size(); ++i) {
    TRecordedPoll poll = SyntheticPoll(static_cast<int>(i), 3);
    poll.World.SecondsOfDay = secondsOfDay[i];
    // For example, gaps {0, 1, 599, 1} put the polls at kStartMs + 0, 1000, 600000 and 601000 ms.
    time += i < gapsBefore.size() ? gapsBefore[i] * 1000LL : 1000;
    poll.TimeMs = time;
    EXPECT_TRUE(writer.WritePoll(poll, error)) << error;
  }
  writer.Close();
  return options.Path;
}

TEST(ReplayTimeline, LongPausesInTheRecordingAreCutShort) {
  TRecordingFolder folder;
  TRecordingReader reader;
  std::string error;
  // Between the polls at 101 and 700 the recording waited 599 s.
  ASSERT_TRUE(reader.Open(RecordingAt(folder, {100, 101, 700, 701}, {0, 1, 599, 1}), error)) << error;
  TModuleEmulator emulator;
  TLogCapture capture;
  TReplay replay(emulator, reader, {}, capture.Log);
  ASSERT_TRUE(replay.Start(0, error)) << error;
  ASSERT_TRUE(replay.Advance(1000, error));
  // That wait is cut to kLongestGapMs instead of 599000 ms, after which the poll at 700 is
  // current.
  EXPECT_EQ(replay.MsUntilDue(1000), TReplay::kLongestGapMs);
  ASSERT_TRUE(replay.Advance(1000 + TReplay::kLongestGapMs, error));
  EXPECT_EQ(replay.Current().World.SecondsOfDay, 700);
}

struct TFromCase {
  const char* Name;
  std::vector<int> Times;  // simulator times of the polls
  int From;
  int Expected;  // simulator time of the first poll played; -1: refused
};

void PrintTo(const TFromCase& value, std::ostream* out) {
  *out << value.Name;
}

class ReplayFrom : public ::testing::TestWithParam<TFromCase> {};

TEST_P(ReplayFrom, StartsAtTheFirstPollAtOrAfterTheTime) {
  TRecordingFolder folder;
  TRecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(RecordingAt(folder, GetParam().Times), error)) << error;
  TModuleEmulator emulator;
  TLogCapture capture;
  TReplaySettings settings;
  settings.FromSecondsOfDay = GetParam().From;
  TReplay replay(emulator, reader, settings, capture.Log);
  // When From lies after every poll, Start must refuse, with an error naming that clock time.
  const bool started = replay.Start(0, error);
  if (GetParam().Expected < 0) {
    EXPECT_FALSE(started);
    EXPECT_NE(error.find("no poll at or after " + TSimEventLog::ClockText(GetParam().From)),
              std::string::npos)
        << error;
    return;
  }
  ASSERT_TRUE(started) << error;
  EXPECT_EQ(replay.Current().World.SecondsOfDay, GetParam().Expected);
  EXPECT_EQ(replay.FirstSecondsOfDay(), GetParam().Expected);
  // Right after Start, before any Advance, the emulator's local hour, minute and second already
  // hold the first poll's time.
  EXPECT_EQ(TSimEventLog::ClockText(emulator.Space()[fsoffset::kLocalHour] * 3600 +
                                    emulator.Space()[fsoffset::kLocalMinute] * 60 +
                                    emulator.Space()[fsoffset::kLocalSecond]),
            TSimEventLog::ClockText(GetParam().Expected))
      << "served at once";
}

// The last three cases cross midnight, and the polls keep their recorded order. From 1 starts at
// the poll at 1 after 86398 and 86399, From 86399 finds 86399 itself, and From 3 is refused even
// though 86398 and 86399 are larger numbers.
INSTANTIATE_TEST_SUITE_P(
    Replay, ReplayFrom,
    ::testing::Values(TFromCase{"ExactSecond", {33000, 33001, 33002, 33004}, 33002, 33002},
                      TFromCase{"SkippedSecond", {33000, 33001, 33002, 33004}, 33003, 33004},
                      TFromCase{"BeforeTheStart", {33000, 33001, 33002}, 32000, 33000},
                      TFromCase{"AfterTheEnd", {33000, 33001, 33002}, 33003, -1},
                      TFromCase{"AfterMidnight", {86398, 86399, 0, 1, 2}, 1, 1},
                      TFromCase{"BeforeMidnight", {86398, 86399, 0, 1, 2}, 86399, 86399},
                      TFromCase{"PastMidnightEnd", {86398, 86399, 0, 1, 2}, 3, -1}),
    [](const ::testing::TestParamInfo<TFromCase>& param) { return std::string(param.param.Name); });

}  // namespace
}  // namespace corvandel
