// The console's recordings: every poll it applies and every command of the operator go into the
// ring of the last hour in the user's data folder; F8 and the "Rec" button keep a named recording;
// a folder that cannot be written stops recording with one message while the console goes on.

#include "ConsoleFixture.h"

#include <QInputDialog>
#include <QPlainTextEdit>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/TConsoleRecorder.h"
#include "controls/TmoxEdit.h"
#include "record/TRecordingReader.h"
#include "simlink/FSOffsets.h"
#include "simlink/WireFormat.h"
#include "traffic/TATC.h"
#include "traffic/TAircraft.h"
#include "traffic/TMessageForm.h"

namespace corvandel {
namespace {

const char* const kRangeScript = R"(
procedure OnGetRangeParams;
begin
  RangeMin := 2; RangeMax := 200; RangeValue := 40;
end;
)";

const char* const kAtcScript = R"(
procedure OnATCSend;
begin
  ATCMessage := 'Nuernberg Radar: ' + atcmessage;
end;
)";

class ConsoleRecordingTest : public ConsoleTest {
 protected:
  ConsoleRecordingTest() {
    Folder.Write("script.txt", kRangeScript);
    Folder.Write("ATC.txt", kAtcScript);
    Emulator.Set<std::uint8_t>(fsoffset::kLocalHour, 7);
    Emulator.Set<std::uint8_t>(fsoffset::kLocalMinute, 4);
    Emulator.Set<std::uint8_t>(fsoffset::kLocalSecond, 9);
    Emulator.Set<std::uint16_t>(fsoffset::kCom1, 0x1825);
    Emulator.SetAfterWrite([this](std::uint32_t offset, std::uint32_t) {
      if (offset == fsoffset::kWeather)
        Emulator.Set<std::uint16_t>(fsoffset::kWeather + fsoffset::kWeatherPressure, 16208);
    });
    PutAirborne(0, -5000, 49.55f, "DLH123");
    PutAirborne(1, -6000, 49.40f, "BAW9");
  }

  void PutAirborne(int index, std::int32_t id, float latitude, const char* callsign) {
    const std::uint32_t entry = fsoffset::AirborneTrafficEntry(index);
    Emulator.Set<std::int32_t>(entry + fsoffset::kEntryId, id);
    Emulator.Set<float>(entry + fsoffset::kEntryLatitude, latitude);
    Emulator.Set<float>(entry + fsoffset::kEntryLongitude, 11.15f);
    Emulator.Set<float>(entry + fsoffset::kEntryAltitude, 12000.0f);
    Emulator.Poke(entry + fsoffset::kEntryAtcId, callsign, std::strlen(callsign) + 1);
    Emulator.Set<std::uint8_t>(entry + fsoffset::kEntryState, 140);
    Emulator.Poke(fsoffset::AirborneTrafficSupplement(index) + fsoffset::kSupplementDeparture, "EDDN", 4);
  }

  // Main-cycle ticks for exactly `count` polls (the controller polls every eleventh tick).
  void TickPolls(int count) {
    const std::size_t before = Emulator.BatchCount();
    for (int tick = 0; tick < (TATC::kRefreshRate + 1) * count; ++tick)
      Tick();
    ASSERT_GT(Emulator.BatchCount(), before);
  }

  std::string RecordingsFolder() const {
    return (Folder.Path() + "/data/corvandel/recordings").toStdString();
  }

  // Presses F8 and answers the name dialog with `name`.
  void StartNamed(const QString& name) {
    OnNextDialog([name](QDialog* dialog) {
      auto* input = qobject_cast<QInputDialog*>(dialog);
      ASSERT_NE(input, nullptr);
      EXPECT_FALSE(input->textValue().isEmpty()) << "a name is offered";
      input->setTextValue(name);
      input->accept();
    });
    PressKey(Qt::Key_F8);
  }
};

TEST_F(ConsoleRecordingTest, RingHoldsEveryAppliedPollAndTheOperatorsCommands) {
  TMainForm& form = Make();
  form.show();
  Connect();
  TickPolls(2);
  form.RemoveAircraft(5000);
  Settle();
  // EDDN of the test data has runways 10 and 28, without letters.
  form.CloseRunway(28, QString());
  MessageForm->MessageEdit->setText(QStringLiteral("descend FL100"));
  QTest::keyClick(MessageForm->MessageEdit, Qt::Key_Return);
  Settle();
  ASSERT_TRUE(Emulator.PressHotKey(TMessageForm::kRogerKey));
  MessageForm->COMTimerTimer();
  Settle();
  TickPolls(1);
  Inside().Recording()->Flush();

  const std::string ring = Inside().Recording()->GetRecorder().GetRingPath();
  EXPECT_EQ(ring, RecordingsFolder() + "/last-hour.sqlite");
  TRecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(ring, error)) << error;
  EXPECT_EQ(reader.Info().RingSeconds, 3600);
  ASSERT_GE(reader.Polls().size(), 3u);
  TRecordedPoll poll;
  ASSERT_TRUE(reader.ReadPoll(reader.Polls().size() - 1, poll, error)) << error;
  EXPECT_EQ(poll.World.SecondsOfDay, 7 * 3600 + 4 * 60 + 9);
  EXPECT_EQ(poll.World.Own.Com1, 0x1825);
  ASSERT_TRUE(poll.Weather.has_value());
  EXPECT_EQ(poll.Weather->Station, "EDDN");
  EXPECT_EQ(poll.Weather->Pressure, 16208);
  // The slots as the console holds them, bit for bit.
  const TATC& atc = *Inside().ATC();
  for (int slot : {0, 1}) {
    const TTrafficListing& listing = poll.World.Airborne[static_cast<std::size_t>(slot)];
    const TAircraft* aircraft = Inside().ATC()->FindAircraft(listing.Entry.Id);
    ASSERT_NE(aircraft, nullptr) << slot;
    EXPECT_EQ(listing.Entry.ATCId, aircraft->ATCId);
    EXPECT_EQ(static_cast<double>(listing.Entry.LatitudeDeg), aircraft->TrackLatitude);
    EXPECT_EQ(listing.Supplement.Departure, aircraft->Departure);
    EXPECT_EQ(TTrafficEntryData::Decode(atc.GetSlot(TATC::kAirborneSlotBase + slot)).Id, listing.Entry.Id);
  }
  EXPECT_EQ(poll.World.Airborne[2].Entry.Id, 0);

  const auto& commands = reader.Commands();
  ASSERT_EQ(commands.size(), 4u) << ::testing::PrintToString(Recorder.AllTexts());
  EXPECT_EQ(commands[0].Kind, TCommandKind::Removal);
  EXPECT_EQ(commands[0].SimId, -5000);
  EXPECT_EQ(commands[0].Callsign, "DLH123");
  EXPECT_EQ(commands[1].Kind, TCommandKind::RunwayClosure);
  EXPECT_EQ(commands[1].Runway, 28);
  EXPECT_EQ(commands[1].Designator, wire::kDesignatorNone);
  EXPECT_EQ(commands[2].Kind, TCommandKind::Message);
  EXPECT_EQ(commands[2].Typed, "descend FL100");
  EXPECT_EQ(commands[2].Text, "Nuernberg Radar: descend FL100");
  EXPECT_EQ(commands[3].Kind, TCommandKind::Answer);
  EXPECT_EQ(commands[3].Key, TMessageForm::kRogerKey);
  EXPECT_EQ(commands[3].Text, "Roger!");
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
}

// While the simulator does not answer, no poll is complete and no message reaches it: the ring
// holds neither; the first answered poll after it is recorded again.
TEST_F(ConsoleRecordingTest, UnansweredPollsAndMessagesNotSentAreNotRecorded) {
  TMainForm& form = Make();
  form.show();
  Connect();
  TickPolls(1);
  const std::string ring = Inside().Recording()->GetRecorder().GetRingPath();
  const auto recorded = [&](std::size_t& polls, std::size_t& commands) {
    Inside().Recording()->Flush();
    TRecordingReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(ring, error)) << error;
    polls = reader.Polls().size();
    commands = reader.Commands().size();
  };
  std::size_t pollsBefore = 0;
  std::size_t commandsBefore = 0;
  recorded(pollsBefore, commandsBefore);
  ASSERT_GE(pollsBefore, 1u);
  EXPECT_EQ(commandsBefore, 0u);

  Emulator.FailSends(TSendFailure::TimeOut);
  for (int tick = 0; tick < 2 * (TATC::kRefreshRate + 1); ++tick)
    Tick();
  ASSERT_TRUE(Inside().Link()->Health().Failing);
  MessageForm->MessageEdit->setText(QStringLiteral("climb FL200"));
  QTest::keyClick(MessageForm->MessageEdit, Qt::Key_Return);
  Settle();
  EXPECT_TRUE(MessageForm->Memo->toPlainText().endsWith(QStringLiteral("[not sent] Nuernberg Radar: climb FL200")));
  std::size_t pollsFailing = 0;
  std::size_t commandsFailing = 0;
  recorded(pollsFailing, commandsFailing);
  EXPECT_EQ(pollsFailing, pollsBefore) << "a poll the simulator did not answer is not recorded";
  EXPECT_EQ(commandsFailing, 0u) << "a message not sent is not recorded";

  Emulator.ClearSendFailures();
  TickPolls(1);
  std::size_t pollsAfter = 0;
  std::size_t commandsAfter = 0;
  recorded(pollsAfter, commandsAfter);
  EXPECT_GT(pollsAfter, pollsFailing);
  EXPECT_EQ(commandsAfter, 0u);
}

TEST_F(ConsoleRecordingTest, F8KeepsANamedRecordingUntilTheButtonStopsIt) {
  TMainForm& form = Make();
  form.show();
  Connect();
  TickPolls(1);
  StartNamed(QStringLiteral("Training 1/EDDN"));
  // The status line names the file (shortened to fit; the whole path in its tip).
  const std::string kept = RecordingsFolder() + "/Training 1_EDDN.sqlite";
  EXPECT_TRUE(Inside().RecordButton()->isChecked());
  EXPECT_TRUE(Inside().RecordLabel()->text().startsWith(QStringLiteral("Recording: ")));
  EXPECT_EQ(Inside().RecordLabel()->toolTip().toStdString(), kept);
  TickPolls(2);
  QTest::mouseClick(Inside().RecordButton(), Qt::LeftButton);
  EXPECT_FALSE(Inside().RecordButton()->isChecked());
  EXPECT_TRUE(Inside().RecordLabel()->text().startsWith(QStringLiteral("Kept: ")));
  EXPECT_EQ(Inside().RecordLabel()->toolTip().toStdString(), kept);
  TickPolls(1);

  // The finished recording is one file, with the polls since F8 and none after.
  EXPECT_FALSE(std::filesystem::exists(kept + "-wal"));
  TRecordingReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(kept, error)) << error;
  EXPECT_EQ(reader.Info().Name, "Training 1/EDDN");
  EXPECT_EQ(reader.Info().RingSeconds, 0);
  EXPECT_EQ(reader.Polls().size(), 2u);

  // The same name again never overwrites the kept file; a cancelled dialog starts nothing.
  StartNamed(QStringLiteral("Training 1/EDDN"));
  EXPECT_EQ(Inside().RecordLabel()->toolTip().toStdString(),
            RecordingsFolder() + "/Training 1_EDDN (2).sqlite");
  PressKey(Qt::Key_F8);
  OnNextDialog([](QDialog* dialog) { dialog->reject(); });
  PressKey(Qt::Key_F8);
  EXPECT_FALSE(Inside().Recording()->IsRecordingNamed());
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
}

TEST_F(ConsoleRecordingTest, AFolderThatCannotBeWrittenStopsRecordingWithOneMessage) {
  // The data folder's "corvandel" is a file: no recordings folder can be made in it.
  std::filesystem::create_directories((Folder.Path() + "/data").toStdString());
  std::ofstream((Folder.Path() + "/data/corvandel").toStdString()) << "not a folder";
  TMainForm& form = Make();
  form.show();
  Connect();
  StartNamed(QStringLiteral("lesson"));
  TickPolls(1);
  // Both recordings stopped together: one message naming why, and the named one is off.
  Inside().Recording()->Flush();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Recorder.Entries.empty(); }, 5000));
  QTest::qWait(2 * TConsoleRecorder::kGatherStopsMs);
  ASSERT_EQ(Recorder.Entries.size(), 1u) << ::testing::PrintToString(Recorder.AllTexts());
  EXPECT_EQ(Recorder.Entries[0].Kind, TMessageRecorder::TKind::Error);
  EXPECT_THAT(Recorder.Entries[0].Text, ::testing::HasSubstr("Recording stopped: "));
  EXPECT_THAT(Recorder.Entries[0].Text, ::testing::HasSubstr("data/corvandel/recordings"));
  EXPECT_FALSE(Inside().RecordButton()->isChecked());
  EXPECT_EQ(Inside().RecordLabel()->text(), QStringLiteral("Recording stopped"));

  // The console goes on: the next polls are applied, and nothing more is said.
  Emulator.Set<std::uint8_t>(fsoffset::kLocalSecond, 30);
  TickPolls(2);
  QTest::qWait(2 * TConsoleRecorder::kGatherStopsMs);
  EXPECT_EQ(Recorder.Entries.size(), 1u) << ::testing::PrintToString(Recorder.AllTexts());
  EXPECT_EQ(FormatStatusTime(Inside().ATC()->GetLocalTime()), QStringLiteral("07:04.30"));
  EXPECT_EQ(Inside().ATC()->GetAircraftList().size(), 2u);
}

}  // namespace
}  // namespace corvandel
