// End to end: the stand-in simulator as a real process on a private socket folder, and the real
// console main window (offscreen, in this process, over the POSIX transport) in a copy of the sample
// folder. The test presses the console's own buttons and keys and reads its images and labels on
// one side, the simulator's event log on the other.

#include "common/TSimulatorProcess.h"
#include "console/ConsoleFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "console/TDeleteAircraftForm.h"
#include "console/TMainForm.h"
#include "controls/TmoxEdit.h"
#include "platform/TMessageSeam.h"
#include "radar/TAirport.h"
#include "radar/TRadarScreen.h"
#include "simlink/TPosixTransport.h"
#include "traffic/TATC.h"
#include "traffic/TAircraft.h"
#include "traffic/TMessageForm.h"

namespace corvandel {
namespace {

using namespace std::chrono_literals;

constexpr TColor kDotYellow = RGBColor(255, 255, 0);

// Seconds of the day of a "HH:MM:SS" or "hh:MM.ss" text.
int SecondsOfDay(const std::string& text) {
  return std::stoi(text.substr(0, 2)) * 3600 + std::stoi(text.substr(3, 2)) * 60 +
         std::stoi(text.substr(6, 2));
}

class ConsoleWithSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Sockets.Path.empty());
    ASSERT_TRUE(Folder.isValid());
    for (const char* name : {"Airport.xml", "script.txt", "ATC.txt"}) {
      ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANDEL_SAMPLE_DIR "/") + QString::fromLatin1(name),
                              Folder.filePath(QString::fromLatin1(name))));
    }
    ASSERT_TRUE(Simulator.Start({"--socket-dir", Sockets.Path, "--seed", "5", "--aircraft", "150", "--time",
                                 "09:15", "--data", Folder.filePath("Airport.xml").toStdString()}));
    ASSERT_FALSE(Simulator
                     .WaitFor(
                         "ready ", [] {}, 30s)
                     .empty());
    ASSERT_TRUE(Simulator.Send("weather EDDN qnh 1013 vis 10 temp 15 wind 270/12"));
    ASSERT_TRUE(Simulator.Send("com1 118.25"));
    Previous = QDir::currentPath();
    QDir::setCurrent(Folder.path());
    Form = std::make_unique<TMainForm>(Transport);
    Form->show();
  }

  void TearDown() override {
    Form.reset();
    QDir::setCurrent(Previous);
  }

  // Lets the console's event loop run (timers, painting) for a while.
  static void Run(std::chrono::milliseconds span) { QTest::qWait(static_cast<int>(span.count())); }

  // Waits, running the console, until the simulator logs an event starting with `prefix` after the
  // lines seen so far.
  std::string WaitForEvent(const std::string& prefix, std::size_t from,
                           std::chrono::milliseconds timeout = 15s) {
    return Simulator.WaitFor(
        prefix, [] { QApplication::processEvents(QEventLoop::AllEvents, 20); }, timeout, from);
  }

  TPrivateFolder Sockets;
  QTemporaryDir Folder;
  QString Previous;
  TSimulatorProcess Simulator;
  TMessageRecorder Recorder;
  TPosixTransport Transport{Sockets.Path};
  std::unique_ptr<TMainForm> Form;
};

TEST_F(ConsoleWithSimulator, TrafficStatusRemovalMessagesAndPilotKeys) {
  TMainForm& form = *Form;
  const TMainFormProbe ui(form);
  ASSERT_NE(MessageForm, nullptr);

  // The operator presses "Connect To FS".
  QTest::mouseClick(ui.ConnectButton(), Qt::LeftButton);
  ASSERT_TRUE(ui.Connected()) << ::testing::PrintToString(Recorder.AllTexts());
  EXPECT_EQ(ui.ConnectButton()->text(), QStringLiteral("Disconnect"));
  EXPECT_FALSE(WaitForEvent("client-connected", 0).empty());
  EXPECT_FALSE(WaitForEvent("hotkey-registered slot=1 code=57", 0).empty());

  // Two traffic cycles (a poll every eleventh tick of 100 ms).
  QElapsedTimer waited;
  waited.start();
  while (ui.ATC()->GetAircraftList().empty() && waited.elapsed() < 15000)
    Run(100ms);
  ASSERT_FALSE(ui.ATC()->GetAircraftList().empty()) << "no traffic after 15 s";
  Run(1300ms);

  // Every aircraft the filters let through has its yellow dot on the traffic image at its projected
  // position. Nothing runs between the last poll's drawing and this check.
  TRadarScreen& screen = *ui.RadarScreen();
  TCanvas& image = *screen.GetCanvas();
  int drawn = 0;
  int found = 0;
  for (const auto& aircraft : ui.ATC()->GetAircraftList()) {
    if (aircraft->Gone || aircraft->State < 137 || aircraft->State > 144) continue;
    std::int32_t x = -1;
    std::int32_t y = -1;
    TFSObject::ProjectToScreen(aircraft->TrackLatitude, aircraft->TrackLongitude, screen.GetCenterLatitude(),
                               screen.GetCenterLongitude(), screen.GetWidth(), screen.GetHeight(),
                               screen.GetRange(), true, x, y);
    EXPECT_EQ(aircraft->TrackX, x);
    EXPECT_EQ(aircraft->TrackY, y);
    // The range reaches the edge of the longer side: a position inside it may still lie beyond the
    // shorter one, off the image.
    if (x < 1 || y < 1 || x >= image.Width() - 1 || y >= image.Height() - 1) continue;
    ++drawn;
    bool yellow = false;
    for (int dy = -1; dy <= 1 && !yellow; ++dy) {
      for (int dx = -1; dx <= 1 && !yellow; ++dx)
        yellow = image.Pixel(x + dx, y + dy) == kDotYellow;
    }
    found += yellow ? 1 : 0;
    EXPECT_TRUE(yellow) << aircraft->ATCId << " at " << x << "," << y;
  }
  EXPECT_GT(drawn, 0);
  EXPECT_EQ(found, drawn);

  // The status line: the simulator's time and the busy airport's weather.
  const std::size_t beforeStatus = Simulator.Lines.size();
  ASSERT_TRUE(Simulator.Send("status"));
  const std::string status = WaitForEvent("status ", beforeStatus);
  ASSERT_FALSE(status.empty());
  const std::string shown = ui.TimeLabel()->text().toStdString();
  ASSERT_TRUE(
      QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d\\.\\d\\d$")).match(ui.TimeLabel()->text()).hasMatch())
      << shown;
  EXPECT_LE(std::abs(SecondsOfDay(status) - SecondsOfDay(shown)), 3) << status << " / " << shown;
  EXPECT_EQ(ui.WindLabel()->text(), QStringLiteral("270/12"));
  EXPECT_EQ(ui.PressureLabel()->text(), QStringLiteral("1013"));
  EXPECT_EQ(ui.VisibilityLabel()->text(), QStringLiteral("10"));
  EXPECT_EQ(ui.TemperatureLabel()->text(), QStringLiteral("15"));

  // F3 with an aircraft's number: the simulator removes it.
  const TAircraft* victim = nullptr;
  for (const auto& aircraft : ui.ATC()->GetAircraftList()) {
    if (!aircraft->Gone) {
      victim = aircraft.get();
      break;
    }
  }
  ASSERT_NE(victim, nullptr);
  const std::int32_t key = victim->Key;
  const std::size_t beforeRemoval = Simulator.Lines.size();
  QTimer::singleShot(50, [key] {
    auto* dialog = qobject_cast<TDeleteAircraftForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->IDEdit->selectAll();
    QTest::keyClicks(dialog->IDEdit, QString::number(key));
    QTest::keyClick(dialog->IDEdit, Qt::Key_F3);
  });
  QTest::keyClick(&form, Qt::Key_F3);
  EXPECT_FALSE(WaitForEvent("removed id=-" + std::to_string(key) + " ", beforeRemoval).empty());

  // A message through "ATC.txt" to the simulator's screen and into the log.
  const std::size_t beforeMessage = Simulator.Lines.size();
  MessageForm->MessageEdit->setText(QStringLiteral("descend FL100"));
  QTest::keyClick(MessageForm->MessageEdit, Qt::Key_Return);
  EXPECT_FALSE(WaitForEvent("message control=10 text=Nuernberg Radar: descend FL100", beforeMessage).empty());
  EXPECT_THAT(MessageForm->Memo->toPlainText().toStdString(),
              ::testing::HasSubstr("Nuernberg Radar: descend FL100"));

  // The pilot presses 9 while the frequencies match: "Roger!" in the log.
  ASSERT_EQ(MessageForm->COMEdit->text(), QStringLiteral("11825"));
  ASSERT_TRUE(Simulator.Send("key 9"));
  QElapsedTimer answer;
  answer.start();
  while (!MessageForm->Memo->toPlainText().contains(QStringLiteral("Roger!")) && answer.elapsed() < 5000)
    Run(100ms);
  EXPECT_TRUE(MessageForm->Memo->toPlainText().endsWith(QStringLiteral("Roger!")));

  // Disconnecting frees the keys and clears the traffic from the picture.
  const std::size_t beforeDisconnect = Simulator.Lines.size();
  QTest::mouseClick(ui.ConnectButton(), Qt::LeftButton);
  EXPECT_FALSE(ui.Connected());
  EXPECT_FALSE(WaitForEvent("hotkey-freed", beforeDisconnect).empty());
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
}

}  // namespace
}  // namespace corvandel
