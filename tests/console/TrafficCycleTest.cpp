// The main window connected to the module emulator with traffic, time and weather in its offset
// space: the main cycle polls, the dots land on the traffic image and the status line fills; the
// message window sends through "ATC.txt", shows the COM indicator and collects the pilot's keys.

#include "ConsoleFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <bit>
#include <cstring>

#include "controls/TmoxEdit.h"
#include "radar/TRadarScreen.h"
#include "simlink/FSOffsets.h"
#include "traffic/TATC.h"
#include "traffic/TAircraft.h"
#include "traffic/TMessageForm.h"
#include "traffic/TShape.h"

namespace corvandel {
namespace {

constexpr TColor kYellow = RGBColor(255, 255, 0);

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

struct TTraffic {
  std::int32_t Id;
  float Latitude;
  float Longitude;
  float Altitude;
  const char* ATCId;
  std::uint8_t State;
};

class TrafficCycleTest : public ConsoleTest {
 protected:
  TrafficCycleTest() {
    Folder.Write("script.txt", kRangeScript);
    Folder.Write("ATC.txt", kAtcScript);
    // Local time 07:04:09, COM1 118.25.
    Emulator.Set<std::uint8_t>(fsoffset::kLocalHour, 7);
    Emulator.Set<std::uint8_t>(fsoffset::kLocalMinute, 4);
    Emulator.Set<std::uint8_t>(fsoffset::kLocalSecond, 9);
    Emulator.Set<std::uint16_t>(fsoffset::kCom1, 0x1825);
    // The weather reply for whatever station is asked for.
    Emulator.SetAfterWrite([this](std::uint32_t offset, std::uint32_t) {
      if (offset != fsoffset::kWeather) return;
      Emulator.Set<std::uint16_t>(fsoffset::kWeather + fsoffset::kWeatherPressure, 16208);
      Emulator.Set<std::uint16_t>(fsoffset::kWeather + fsoffset::kWeatherVisibility, 1000);
      Emulator.Set<std::int16_t>(fsoffset::kWeather + fsoffset::kWeatherTemperature, -3);
      Emulator.Set<std::uint16_t>(fsoffset::kWeather + fsoffset::kWeatherWindSpeed, 12);
      Emulator.Set<std::uint16_t>(fsoffset::kWeather + fsoffset::kWeatherWindDirection, 49152);
    });
  }

  void PutAirborne(int index, const TTraffic& traffic) {
    const std::uint32_t entry = fsoffset::AirborneTrafficEntry(index);
    Emulator.Set<std::int32_t>(entry + fsoffset::kEntryId, traffic.Id);
    Emulator.Set<float>(entry + fsoffset::kEntryLatitude, traffic.Latitude);
    Emulator.Set<float>(entry + fsoffset::kEntryLongitude, traffic.Longitude);
    Emulator.Set<float>(entry + fsoffset::kEntryAltitude, traffic.Altitude);
    Emulator.Poke(entry + fsoffset::kEntryAtcId, traffic.ATCId, std::strlen(traffic.ATCId) + 1);
    Emulator.Set<std::uint8_t>(entry + fsoffset::kEntryState, traffic.State);
    const std::uint32_t supplement = fsoffset::AirborneTrafficSupplement(index);
    Emulator.Poke(supplement + fsoffset::kSupplementDeparture, "EDDN", 4);
    Emulator.Poke(supplement + fsoffset::kSupplementDestination, "EDDF", 4);
  }

  // Runs main-cycle ticks until the traffic controller has polled (at most a few cycles).
  void TickUntilPolled() {
    for (int tick = 0; tick < 30 && Inside().ATC()->GetAircraftList().empty(); ++tick)
      Tick();
  }
};

TEST_F(TrafficCycleTest, AConnectedCyclePutsTheTrafficOnTheImageAndFillsTheStatusLine) {
  PutAirborne(0, {-5000, 49.55f, 11.15f, 12000.0f, "DLH123", 140});
  PutAirborne(1, {-6000, 49.40f, 10.95f, 25000.0f, "BAW9", 139});
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  Connect();
  TickUntilPolled();
  ASSERT_EQ(ui.ATC()->GetAircraftList().size(), 2u);

  TRadarScreen& screen = *ui.RadarScreen();
  EXPECT_EQ(screen.GetRange(), 40.0) << "the slider's range";
  for (const auto& aircraft : ui.ATC()->GetAircraftList()) {
    std::int32_t x = -1;
    std::int32_t y = -1;
    TFSObject::ProjectToScreen(aircraft->TrackLatitude, aircraft->TrackLongitude, screen.GetCenterLatitude(),
                               screen.GetCenterLongitude(), screen.GetWidth(), screen.GetHeight(),
                               screen.GetRange(), true, x, y);
    ASSERT_GE(x, 0) << aircraft->ATCId;
    EXPECT_EQ(screen.GetCanvas()->Pixel(x, y), kYellow) << aircraft->ATCId;
  }
  EXPECT_EQ(ui.TimeLabel()->text(), QStringLiteral("07:04.09"));
  EXPECT_EQ(ui.PressureLabel()->text(), QStringLiteral("1013"));
  EXPECT_EQ(ui.VisibilityLabel()->text(), QStringLiteral("10"));
  EXPECT_EQ(ui.TemperatureLabel()->text(), QStringLiteral("-3"));
  EXPECT_EQ(ui.WindLabel()->text(), QStringLiteral("270/12"));

  // The "L" band alone hides the aircraft at FL250 from the next poll on.
  ui.AltSpeedButton1()->setChecked(false);
  ui.AltSpeedButton3()->setChecked(false);
  const std::size_t polls = Emulator.BatchCount();
  for (int tick = 0; tick < 12; ++tick)
    Tick();
  ASSERT_GT(Emulator.BatchCount(), polls);
  const TAircraft& high = *ui.ATC()->FindAircraft(-6000);
  EXPECT_NE(screen.GetCanvas()->Pixel(high.TrackX, high.TrackY), kYellow);

  // Disconnecting takes the traffic off the picture.
  const TAircraft& low = *ui.ATC()->FindAircraft(-5000);
  form.ConnectButtonALTClick();
  EXPECT_NE(screen.GetCanvas()->Pixel(low.TrackX, low.TrackY), kYellow);
}

TEST_F(TrafficCycleTest, TheMessageWindowSendsThroughTheAtcScriptAndHearsThePilot) {
  TMainForm& form = Make();
  const TMainFormProbe ui(form);
  form.show();
  Connect();
  ASSERT_NE(MessageForm, nullptr);
  Emulator.SetLogging(true);
  MessageForm->MessageEdit->setText(QStringLiteral("descend FL100"));
  QTest::keyClick(MessageForm->MessageEdit, Qt::Key_Return);
  Settle();
  const auto writes = Emulator.WritesInBatch(Emulator.BatchCount());
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].Offset, fsoffset::kMessageText);
  const std::string sent(writes[0].Bytes.begin(), writes[0].Bytes.end());
  EXPECT_EQ(sent, std::string("Nuernberg Radar: descend FL100") + '\0');
  EXPECT_EQ(writes[1].Offset, fsoffset::kMessageControl);
  EXPECT_TRUE(MessageForm->Memo->toPlainText().endsWith(QStringLiteral("Nuernberg Radar: descend FL100")));

  // The pilot's COM1 is read by the poll; while it matches, the pilot's keys come through.
  TickUntilPolled();
  ASSERT_EQ(ui.ATC()->GetCOMFrequency(), "11825");
  ASSERT_TRUE(Emulator.PressHotKey(48));
  ASSERT_TRUE(Emulator.PressHotKey(57));
  MessageForm->COMTimerTimer();
  Settle();
  EXPECT_EQ(MessageForm->COMShape->GetBrushColor(), RGBColor(0, 255, 0));
  EXPECT_TRUE(MessageForm->Memo->toPlainText().endsWith(QStringLiteral("Say Again, please!\nRoger!")));
  MessageForm->COMEdit->setText(QStringLiteral("11830"));
  MessageForm->COMTimerTimer();
  EXPECT_EQ(MessageForm->COMShape->GetBrushColor(), RGBColor(255, 0, 0));
}

// A message the simulator did not get is never logged as sent: with the link closed it is tried and
// refused, with a simulator that does not answer it is not even tried.
TEST_F(TrafficCycleTest, AMessageThatDidNotReachTheSimulatorIsLoggedAsNotSent) {
  TMainForm& form = Make();
  form.show();
  ASSERT_NE(MessageForm, nullptr);
  const auto send = [this](const char* text) {
    MessageForm->MessageEdit->setText(QString::fromLatin1(text));
    QTest::keyClick(MessageForm->MessageEdit, Qt::Key_Return);
    Settle();
    return MessageForm->Memo->toPlainText().split(QLatin1Char('\n')).last();
  };
  EXPECT_EQ(send("offline test"), QStringLiteral("[not sent] Nuernberg Radar: offline test"));

  Connect();
  EXPECT_EQ(send("descend FL100"), QStringLiteral("Nuernberg Radar: descend FL100"));

  // The simulator stops answering; a poll finds out.
  Emulator.SetLogging(true);
  Emulator.FailSends(TSendFailure::TimeOut);
  for (int tick = 0; tick < 12; ++tick)
    Tick();
  ASSERT_TRUE(Inside().Link()->Health().Failing);
  const std::uint64_t sends = Transport.SendAttempts();
  EXPECT_EQ(send("climb FL200"), QStringLiteral("[not sent] Nuernberg Radar: climb FL200"));
  EXPECT_EQ(Transport.SendAttempts(), sends) << "not tried";
  EXPECT_TRUE(Emulator.WriteLog().empty());

  // It answers again: the next poll sees it, and messages go out again.
  Emulator.ClearSendFailures();
  for (int tick = 0; tick < 12; ++tick)
    Tick();
  ASSERT_FALSE(Inside().Link()->Health().Failing);
  EXPECT_EQ(send("contact tower"), QStringLiteral("Nuernberg Radar: contact tower"));
}

}  // namespace
}  // namespace corvandel
