// Sessions the console recorded live, played back by `corvandel-sim --replay` into the real console:
// from the stand-in simulator (data/session.sqlite, 150 aircraft around EDDN) and from FlightGear
// through its bridge (data/flightgear-session.sqlite, about 33 aircraft taxiing at PHNL, and a
// message sent). At every simulator time the console shows, its aircraft records, own position and
// weather are the recording's, and the console's own recording of the playback holds the same polls
// again.

#include "common/TSimulatorProcess.h"
#include "console/ConsoleFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "console/TConsoleRecorder.h"
#include "console/TMainForm.h"
#include "platform/TMessageSeam.h"
#include "record/TRecordingReader.h"
#include "simlink/TPosixTransport.h"
#include "traffic/TATC.h"
#include "traffic/TAircraft.h"
#include "traffic/TSessionLog.h"

namespace corvandel {
namespace {

using namespace std::chrono_literals;

// Console polls compared before the test ends.
constexpr std::size_t kPollsCompared = 6;

struct TRecordedSession {
  const char* Name;
  const char* File;             // in the test data folder
  const char* AirportFile;      // the airport data the console had, in the sample or test data folder
  const char* Airport;          // the airport the console was started on
  std::size_t MinimumAircraft;  // the console holds more than this many in every poll
};

void PrintTo(const TRecordedSession& session, std::ostream* os) {
  *os << session.Name;
}

const TRecordedSession kSessions[] = {
    {"StandInSimulator", "session.sqlite", CORVANDEL_SAMPLE_DIR "/Airport.xml", "EDDN", 100},
    {"FlightGear", "flightgear-session.sqlite", CORVANDEL_E2E_DATA "/phnl/Airport.xml", "PHNL", 20},
};

// An aircraft as the console's record holds it after a poll.
struct TSeenAircraft {
  std::int32_t SimId = 0;
  std::string Callsign;
  std::string Departure;
  std::string Destination;
  double Latitude = 0.0;
  double Longitude = 0.0;
  std::int32_t Altitude = 0;
};

struct TSeenPoll {
  int SecondsOfDay = 0;
  double OwnLatitude = 0.0;
  double OwnLongitude = 0.0;
  std::vector<TSeenAircraft> Aircraft;  // slot by slot, the occupied ones
};

// Sits between the controller and the console's recorder and notes what each poll left in the
// console's records.
class TSeenLog final : public TSessionLog {
 public:
  explicit TSeenLog(TSessionLog& next) : Next(next) {}

  void PollApplied(const TATC& atc) override {
    TSeenPoll seen;
    seen.SecondsOfDay = TConsoleRecorder::PollOf(atc).World.SecondsOfDay;
    seen.OwnLatitude = atc.Latitude;
    seen.OwnLongitude = atc.Longitude;
    for (int slot = 0; slot < TATC::kSlotCount; ++slot) {
      const std::int32_t id = atc.GetSlot(slot).Id();
      if (id == 0) continue;
      const TAircraft* record = const_cast<TATC&>(atc).FindAircraft(id);
      if (record == nullptr) continue;
      seen.Aircraft.push_back({record->SimId, record->ATCId, record->Departure, record->Destination,
                               record->TrackLatitude, record->TrackLongitude, record->TrackAltitude});
    }
    Polls.push_back(std::move(seen));
    Next.PollApplied(atc);
  }
  void AircraftRemoved(std::int32_t simId, const std::string& callsign) override {
    Next.AircraftRemoved(simId, callsign);
  }
  void RunwayClosed(std::int32_t runway, std::int32_t designator) override {
    Next.RunwayClosed(runway, designator);
  }
  void MessageSent(const std::string& typed, const std::string& sent) override {
    Next.MessageSent(typed, sent);
  }
  void AnswerShown(std::int32_t key, const std::string& text) override { Next.AnswerShown(key, text); }

  std::vector<TSeenPoll> Polls;

 private:
  TSessionLog& Next;
};

// The recording's polls by their simulator time.
std::multimap<int, TRecordedPoll> PollsBySecond(const std::string& path) {
  std::multimap<int, TRecordedPoll> polls;
  TRecordingReader reader;
  std::string error;
  EXPECT_TRUE(reader.Open(path, error)) << error;
  for (std::size_t i = 0; i < reader.Polls().size(); ++i) {
    TRecordedPoll poll;
    EXPECT_TRUE(reader.ReadPoll(i, poll, error)) << error;
    polls.emplace(poll.World.SecondsOfDay, std::move(poll));
  }
  return polls;
}

// The occupied slots of a poll as the console's records would hold them.
std::vector<TSeenAircraft> Listed(const TRecordedPoll& poll) {
  std::vector<TSeenAircraft> listed;
  for (const TTrafficTable* table : {&poll.World.Ground, &poll.World.Airborne}) {
    for (const TTrafficListing& listing : *table) {
      if (listing.Entry.Id == 0) continue;
      listed.push_back({listing.Entry.Id, listing.Entry.ATCId, listing.Supplement.Departure,
                        listing.Supplement.Destination, listing.Entry.LatitudeDeg, listing.Entry.LongitudeDeg,
                        static_cast<std::int32_t>(std::trunc(listing.Entry.AltitudeFt))});
    }
  }
  return listed;
}

// Empty when the console's poll shows exactly the recorded one; else the first difference.
std::string Difference(const TSeenPoll& seen, const TRecordedPoll& recorded) {
  if (std::abs(seen.OwnLatitude - recorded.World.Own.LatitudeDeg) > 1e-9 ||
      std::abs(seen.OwnLongitude - recorded.World.Own.LongitudeDeg) > 1e-9)
    return "own position";
  const std::vector<TSeenAircraft> listed = Listed(recorded);
  if (listed.size() != seen.Aircraft.size())
    return std::to_string(seen.Aircraft.size()) + " aircraft, recorded " + std::to_string(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const TSeenAircraft& a = seen.Aircraft[i];
    const TSeenAircraft& b = listed[i];
    if (a.SimId != b.SimId || a.Callsign != b.Callsign || a.Departure != b.Departure ||
        a.Destination != b.Destination || a.Latitude != b.Latitude || a.Longitude != b.Longitude ||
        a.Altitude != b.Altitude)
      return "aircraft " + b.Callsign + " (" + std::to_string(b.SimId) + ")";
  }
  return {};
}

class ReplayIntoConsole : public ::testing::TestWithParam<TRecordedSession> {
 protected:
  ReplayIntoConsole() : Session(std::string(CORVANDEL_E2E_DATA "/") + GetParam().File) {}

  void SetUp() override {
    ASSERT_FALSE(Sockets.Path.empty());
    ASSERT_TRUE(Folder.isValid());
    // The console's files as they were when it recorded: its airport data, and the sample's scripts
    // starting on that airport.
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(GetParam().AirportFile), Folder.filePath(QStringLiteral("Airport.xml"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANDEL_SAMPLE_DIR "/ATC.txt"), Folder.filePath(QStringLiteral("ATC.txt"))));
    QFile sampleScript(QStringLiteral(CORVANDEL_SAMPLE_DIR "/script.txt"));
    ASSERT_TRUE(sampleScript.open(QIODevice::ReadOnly));
    QByteArray script = sampleScript.readAll();
    script.replace("StartAirport = 'EDDN'", QByteArray("StartAirport = '") + GetParam().Airport + "'");
    QFile ownScript(Folder.filePath(QStringLiteral("script.txt")));
    ASSERT_TRUE(ownScript.open(QIODevice::WriteOnly));
    ASSERT_EQ(ownScript.write(script), script.size());
    ownScript.close();
    qputenv("XDG_DATA_HOME", Folder.filePath(QStringLiteral("data")).toUtf8());
    ASSERT_TRUE(Simulator.Start({"--socket-dir", Sockets.Path, "--replay", Session}));
    ASSERT_FALSE(Simulator.WaitFor("ready ", 30s).empty());
    Previous = QDir::currentPath();
    QDir::setCurrent(Folder.path());
    Form = std::make_unique<TMainForm>(Transport);
    Form->show();
  }

  void TearDown() override {
    Form.reset();
    QDir::setCurrent(Previous);
  }

  const std::string Session;
  TPrivateFolder Sockets;
  QTemporaryDir Folder;
  QString Previous;
  TSimulatorProcess Simulator;
  TMessageRecorder Recorder;
  TPosixTransport Transport{Sockets.Path};
  std::unique_ptr<TMainForm> Form;
};

TEST_P(ReplayIntoConsole, ConsoleSeesWhatWasRecordedAtTheRecordedTimes) {
  const std::multimap<int, TRecordedPoll> recorded = PollsBySecond(Session);
  ASSERT_GE(recorded.size(), kPollsCompared + 2);
  const TMainFormProbe ui(*Form);
  TSeenLog seen(*ui.Recording());
  ui.ATC()->SetSessionLog(&seen);

  QTest::mouseClick(ui.ConnectButton(), Qt::LeftButton);
  ASSERT_TRUE(SettleLink(*ui.Link()));
  ASSERT_TRUE(ui.Connected()) << ::testing::PrintToString(Recorder.AllTexts());
  const auto deadline = std::chrono::steady_clock::now() + 40s;
  while (seen.Polls.size() < kPollsCompared && std::chrono::steady_clock::now() < deadline) {
    QTest::qWait(50);
    Simulator.Collect(0ms);
  }
  ASSERT_GE(seen.Polls.size(), kPollsCompared) << "the console polled too seldom";

  for (const TSeenPoll& poll : seen.Polls) {
    const auto [first, last] = recorded.equal_range(poll.SecondsOfDay);
    ASSERT_NE(first, last) << "no recorded poll at " << poll.SecondsOfDay;
    std::string difference = "?";
    for (auto it = first; it != last && !difference.empty(); ++it)
      difference = Difference(poll, it->second);
    EXPECT_EQ(difference, "") << "at " << poll.SecondsOfDay;
    EXPECT_GT(poll.Aircraft.size(), GetParam().MinimumAircraft);
  }
  // The weather of the recording on the status line (the label shows the last poll's).
  const TRecordedPoll& latest = recorded.find(seen.Polls.back().SecondsOfDay)->second;
  ASSERT_TRUE(latest.Weather.has_value());
  QTest::qWait(200);
  EXPECT_EQ(ui.PressureLabel()->text(),
            QString::number(wire::TWeatherReply::PressureValue(latest.Weather->Pressure)));

  // Recorded again by the console, the playback gives the recording's polls back.
  ui.ATC()->SetSessionLog(ui.Recording());
  ui.Recording()->Flush();
  const std::multimap<int, TRecordedPoll> again = PollsBySecond(ui.Recording()->GetRecorder().GetRingPath());
  ASSERT_GE(again.size(), kPollsCompared);
  for (const auto& [second, poll] : again) {
    const auto [first, last] = recorded.equal_range(second);
    ASSERT_NE(first, last) << second;
    bool same = false;
    for (auto it = first; it != last && !same; ++it)
      same =
          Listed(it->second).size() == Listed(poll).size() &&
          Difference(TSeenPoll{second, poll.World.Own.LatitudeDeg, poll.World.Own.LongitudeDeg, Listed(poll)},
                     it->second)
              .empty();
    EXPECT_TRUE(same) << "at " << second;
  }
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
}

INSTANTIATE_TEST_SUITE_P(Recorded, ReplayIntoConsole, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<TRecordedSession>& param) { return param.param.Name; });

}  // namespace
}  // namespace corvandel
