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

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/TDeleteAircraftForm.h"
#include "console/TMainForm.h"
#include "controls/TmoxEdit.h"
#include "platform/TMessageSeam.h"
#include "radar/TAirport.h"
#include "radar/TDisplayFrame.h"
#include "radar/TPaintBox.h"
#include "radar/TRadarScreen.h"
#include "simlink/RelayKeyFile.h"
#include "simlink/TPosixTransport.h"
#include "simlink/TTcpTransport.h"
#include "traffic/TATC.h"
#include "traffic/TAircraft.h"
#include "traffic/TMessageForm.h"
#include "traffic/TShape.h"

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
    // The console's recordings go to a data folder of the test's own.
    qputenv("XDG_DATA_HOME", Folder.filePath(QStringLiteral("data")).toUtf8());
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    if (ThroughRelay) {
      relay::TKey key{};
      std::string error;
      ASSERT_TRUE(relay::LoadKeyFile(KeyFile(), key, error)) << error;
      Transport = std::make_unique<TTcpTransport>("127.0.0.1", RelayPort, key);
    } else {
      Transport = std::make_unique<TPosixTransport>(Sockets.Path);
    }
    Previous = QDir::currentPath();
    QDir::setCurrent(Folder.path());
    Form = std::make_unique<TMainForm>(*Transport);
    Form->show();
  }

  void TearDown() override {
    Form.reset();
    QDir::setCurrent(Previous);
  }

  // The simulator's relay key (made by its first start) when the console reaches it over the network.
  std::string KeyFile() const { return Folder.filePath(QStringLiteral("relay.key")).toStdString(); }

  void StartSimulator() {
    const std::size_t from = Simulator.Lines.size();
    std::vector<std::string> args{"--socket-dir", Sockets.Path, "--seed", "5", "--aircraft", "150", "--time",
                                  "09:15", "--data", Folder.filePath("Airport.xml").toStdString()};
    if (ThroughRelay) {
      // The same port again when the simulator starts again.
      args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(RelayPort), "--key-file", KeyFile()});
    }
    ASSERT_TRUE(Simulator.Start(args));
    const std::string ready = Simulator.WaitFor("ready ", [] {}, 30s, from);
    ASSERT_FALSE(ready.empty());
    if (ThroughRelay && RelayPort == 0) {
      const std::size_t at = ready.find(" relay=127.0.0.1:");
      ASSERT_NE(at, std::string::npos) << ready;
      RelayPort = static_cast<std::uint16_t>(std::stoi(ready.substr(at + 17)));
    }
    ASSERT_TRUE(Simulator.Send("weather EDDN qnh 1013 vis 10 temp 15 wind 270/12"));
    ASSERT_TRUE(Simulator.Send("com1 118.25"));
  }

  // Presses "Connect To FS" and runs the console until it shows traffic (at most 15 s).
  void ConnectAndWaitForTraffic() {
    const TMainFormProbe ui(*Form);
    QTest::mouseClick(ui.ConnectButton(), Qt::LeftButton);
    ASSERT_TRUE(SettleLink(*ui.Link()));
    ASSERT_TRUE(ui.Connected()) << ::testing::PrintToString(Recorder.AllTexts());
    ASSERT_TRUE(RunUntil([&] { return VisibleAircraft() > 0; }, 15s)) << "no traffic after 15 s";
  }

  // The aircraft the console shows (not gone).
  std::size_t VisibleAircraft() const {
    std::size_t count = 0;
    for (const auto& aircraft : TMainFormProbe(*Form).ATC()->GetAircraftList())
      count += aircraft->Gone ? 0 : 1;
    return count;
  }

  // Runs the console until `done` holds or `timeout` passed; whether it holds.
  template <typename TCondition>
  static bool RunUntil(TCondition done, std::chrono::milliseconds timeout) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
      if (waited.elapsed() > timeout.count()) return false;
      QTest::qWait(20);
    }
    return true;
  }

  // Kills the simulator while the console shows its traffic, starts a new one and checks that the
  // console connects to it by itself, hot keys included.
  void RestartAndExpectConnectedAgain();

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
  // The console reaches the simulator over the network relay instead of the local socket.
  bool ThroughRelay = false;
  std::uint16_t RelayPort = 0;
  std::unique_ptr<TFSUIPCTransport> Transport;
  std::unique_ptr<TMainForm> Form;
};

class ConsoleWithSimulatorThroughRelay : public ConsoleWithSimulator {
 protected:
  ConsoleWithSimulatorThroughRelay() { ThroughRelay = true; }
};

TEST_F(ConsoleWithSimulator, TrafficStatusRemovalMessagesAndPilotKeys) {
  TMainForm& form = *Form;
  const TMainFormProbe ui(form);
  ASSERT_NE(MessageForm, nullptr);

  // The operator presses "Connect To FS".
  QTest::mouseClick(ui.ConnectButton(), Qt::LeftButton);
  ASSERT_TRUE(SettleLink(*ui.Link()));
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
  ASSERT_TRUE(SettleLink(*ui.Link()));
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

// Watches the console's event loop while it runs: the longest span in which it handled nothing
// posted to it, and the paints of the radar picture.
class TLivenessWatch : public QObject {
 public:
  explicit TLivenessWatch(QWidget* picture) : Picture(picture) {
    Picture->installEventFilter(this);
    Beat.setInterval(10);
    QObject::connect(&Beat, &QTimer::timeout, [this] {
      if (Last.isValid()) Longest = std::max(Longest, Last.elapsed());
      Last.start();
    });
    Beat.start();
  }
  ~TLivenessWatch() override { Picture->removeEventFilter(this); }
  TLivenessWatch(const TLivenessWatch&) = delete;
  TLivenessWatch& operator=(const TLivenessWatch&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == Picture && event->type() == QEvent::Paint) ++Paints;
    return false;
  }

  qint64 Longest = 0;
  int Paints = 0;

 private:
  QWidget* Picture;
  QTimer Beat;
  QElapsedTimer Last;
};

const QRegularExpression kNotAnswering(QStringLiteral("^Simulator not answering since \\d\\d:\\d\\d:\\d\\d$"));

// The simulator hangs (stopped: its sockets stay open, nothing answers) for several seconds while
// the console is connected: the console keeps painting and taking clicks, says so in one line, lets
// the traffic age out, and takes everything up again by itself when the simulator goes on.
TEST_F(ConsoleWithSimulator, AHungSimulatorLeavesTheConsoleLiveAndItResumesByItself) {
  const TMainFormProbe ui(*Form);
  ASSERT_NO_FATAL_FAILURE(ConnectAndWaitForTraffic());
  EXPECT_TRUE(ui.LinkState()->text().isEmpty()) << ui.LinkState()->text().toStdString();

  ASSERT_TRUE(Simulator.Signal(SIGSTOP));
  TLivenessWatch watch(ui.DisplayFrame()->PaintBox);
  // The notice comes once an exchange is overdue.
  EXPECT_TRUE(RunUntil([&] { return kNotAnswering.match(ui.LinkState()->text()).hasMatch(); }, 5s))
      << ui.LinkState()->text().toStdString();
  // A click is taken while the simulator hangs: the label toggle changes at once.
  const bool wasChecked = ui.GroundButton()->isChecked();
  QTest::mouseClick(ui.GroundButton(), Qt::LeftButton);
  EXPECT_NE(ui.GroundButton()->isChecked(), wasChecked);
  // The traffic ages out of the picture.
  EXPECT_TRUE(RunUntil([&] { return VisibleAircraft() == 0; }, 6s));
  Run(3s);
  // The picture was painted all along, and the event loop never stood still for long (the bound is
  // generous; the figure itself is a benchmark's).
  EXPECT_GT(watch.Paints, 20);
  EXPECT_LT(watch.Longest, 1000) << "ms without handling an event";
  EXPECT_TRUE(ui.Connected());

  // The simulator goes on: traffic and status come back without a reconnect, the notice goes.
  ASSERT_TRUE(Simulator.Signal(SIGCONT));
  EXPECT_TRUE(RunUntil([&] { return VisibleAircraft() > 0 && ui.LinkState()->text().isEmpty(); }, 10s))
      << ui.LinkState()->text().toStdString();
  EXPECT_LT(watch.Longest, 1000);
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
}

// A slow simulator answers each exchange after 2.5 s: the console stays live, says it is not
// answering, and Disconnect takes effect at once, even while an exchange waits.
TEST_F(ConsoleWithSimulator, ASlowSimulatorLeavesTheConsoleLiveAndDisconnectActsAtOnce) {
  const TMainFormProbe ui(*Form);
  ASSERT_NO_FATAL_FAILURE(ConnectAndWaitForTraffic());

  // The simulator stands still 2.5 s at a time, going on for a moment in between.
  std::atomic<bool> slow{true};
  std::thread stall([this, &slow] {
    while (slow) {
      Simulator.Signal(SIGSTOP);
      std::this_thread::sleep_for(2500ms);
      Simulator.Signal(SIGCONT);
      std::this_thread::sleep_for(20ms);
    }
  });
  TLivenessWatch watch(ui.DisplayFrame()->PaintBox);
  EXPECT_TRUE(RunUntil([&] { return kNotAnswering.match(ui.LinkState()->text()).hasMatch(); }, 8s))
      << ui.LinkState()->text().toStdString();
  Run(6s);
  EXPECT_GT(watch.Paints, 20);
  EXPECT_LT(watch.Longest, 1000) << "ms without handling an event";

  // Disconnect while an exchange waits: the console is disconnected when the click returns.
  QElapsedTimer click;
  click.start();
  QTest::mouseClick(ui.ConnectButton(), Qt::LeftButton);
  EXPECT_LT(click.elapsed(), 1000);
  EXPECT_FALSE(ui.Connected());
  EXPECT_EQ(ui.ConnectButton()->text(), QStringLiteral("Connect To FS"));
  EXPECT_TRUE(ui.LinkState()->text().isEmpty());
  slow = false;
  stall.join();
  Simulator.Signal(SIGCONT);
  EXPECT_TRUE(SettleLink(*ui.Link()));
}

// The simulator dies and a new one starts: the console says so at once, marks its clock, and when
// the new simulator is there runs the whole connect sequence again by itself, hot keys included.
TEST_F(ConsoleWithSimulator, ARestartedSimulatorIsConnectedAgainWithVersionCheckAndHotKeys) {
  RestartAndExpectConnectedAgain();
}

// The same over the network relay, which the simulator brings along: the console tells the new
// simulator from the old one although it reaches both at the same address.
TEST_F(ConsoleWithSimulatorThroughRelay, ARestartedSimulatorIsConnectedAgainWithVersionCheckAndHotKeys) {
  RestartAndExpectConnectedAgain();
}

void ConsoleWithSimulator::RestartAndExpectConnectedAgain() {
  const TMainFormProbe ui(*Form);
  ASSERT_NO_FATAL_FAILURE(ConnectAndWaitForTraffic());
  ASSERT_NE(MessageForm, nullptr);

  Simulator.Kill();
  EXPECT_TRUE(RunUntil([&] { return kNotAnswering.match(ui.LinkState()->text()).hasMatch(); }, 5s))
      << ui.LinkState()->text().toStdString();
  EXPECT_TRUE(RunUntil([&] { return VisibleAircraft() == 0; }, 6s));

  const std::size_t before = Simulator.Lines.size();
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  EXPECT_FALSE(WaitForEvent(ThroughRelay ? "relay text=authenticated" : "client-connected", before).empty());
  EXPECT_FALSE(WaitForEvent("hotkey-registered slot=1 code=57", before).empty());
  EXPECT_TRUE(RunUntil([&] { return ui.LinkState()->text().startsWith(QStringLiteral("Simulator restarted; connected at ")); }, 10s))
      << ui.LinkState()->text().toStdString();
  EXPECT_TRUE(RunUntil([&] { return VisibleAircraft() > 0; }, 10s));

  // The pilot presses 9: "Roger!" with no click on the console.
  ASSERT_TRUE(RunUntil([&] { return MessageForm->COMShape->GetBrushColor() == RGBColor(0, 255, 0); }, 5s));
  ASSERT_TRUE(Simulator.Send("key 9"));
  EXPECT_TRUE(RunUntil([&] { return MessageForm->Memo->toPlainText().endsWith(QStringLiteral("Roger!")); }, 5s))
      << MessageForm->Memo->toPlainText().toStdString();
  EXPECT_TRUE(Recorder.Entries.empty()) << ::testing::PrintToString(Recorder.AllTexts());
}

}  // namespace
}  // namespace corvandel
