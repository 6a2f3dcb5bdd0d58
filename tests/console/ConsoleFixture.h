#pragma once

// The real main window built in a fixture folder of its own, over the module emulator.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

#include "console/TConsoleRecorder.h"
#include "console/TMainForm.h"
#include "console/TOperatorTools.h"
#include "platform/TMessageSeam.h"
#include "radar/TDisplayFrame.h"
#include "radar/TRadarScreen.h"
#include "scripting/EScriptError.h"
#include "simlink/TFSUIPC.h"
#include "simlink/TLinkThread.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"
#include "traffic/TATC.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace corvandel {

// What tests may see of the main window, which keeps its state and controls private: its parts
// and designed controls by their names.
class TMainFormProbe {
 public:
  explicit TMainFormProbe(TMainForm& form) : Form(form) {}

  TLinkThread* Link() const { return Form.Link.get(); }
  TATC* ATC() const { return Form.ATC.get(); }
  TRadarScreen* RadarScreen() const { return Form.RadarScreen.get(); }
  TDisplayFrame* DisplayFrame() const { return Form.DisplayFrame; }
  const std::vector<std::unique_ptr<TAirport>>& Airports() const { return Form.Airports; }
  TAirport* CurrentAirport() const { return Form.CurrentAirport; }
  bool Connected() const { return Form.Connected; }
  const TDisplaySettings& Settings() const { return Form.Settings; }
  TDisplayScriptHost& ScriptHost() const { return Form.ScriptHost; }
  std::int32_t RequestedFSVersion() const { return Form.ScriptHost.GetRequestedFSVersion(); }
  QTimer* Timer() const { return Form.Timer; }
  TConsoleRecorder* Recording() const { return Form.Recording.get(); }
  QToolButton* RecordButton() const { return Form.RecordButton; }
  QLabel* RecordLabel() const { return Form.RecordLabel; }
  TOperatorTools* Tools() const { return Form.Tools; }

  QToolButton* ConnectButton() const { return Form.ConnectButton; }
  QPushButton* ConnectButtonALT() const { return Form.ConnectButtonALT; }
  QSlider* RangeTrackBar() const { return Form.RangeTrackBar; }
  QLabel* RangeLabel() const { return Form.RangeLabel; }
  QToolButton* GroundButton() const { return Form.GroundButton; }
  QToolButton* AltSpeedButton1() const { return Form.AltSpeedButton1; }
  QToolButton* AltSpeedButton2() const { return Form.AltSpeedButton2; }
  QToolButton* AltSpeedButton3() const { return Form.AltSpeedButton3; }
  QToolButton* DepArrSpeedButton() const { return Form.DepArrSpeedButton; }
  QToolButton* ATCNameSpeedButton() const { return Form.ATCNameSpeedButton; }
  QToolButton* RouteButton() const { return Form.RouteButton; }
  QToolButton* RWYButton() const { return Form.RWYButton; }
  QToolButton* IDButton() const { return Form.IDButton; }
  // Ring button n, 1 to 6.
  QToolButton* NMButton(int n) const { return Form.NMButtons.at(static_cast<std::size_t>(n)); }
  QLabel* TimeLabel() const { return Form.TimeLabel; }
  QLabel* LatitudeLabel() const { return Form.LatitudeLabel; }
  QLabel* LongitudeLabel() const { return Form.LongitudeLabel; }
  QLabel* VisibilityLabel() const { return Form.VisibilityLabel; }
  QLabel* PressureLabel() const { return Form.PressureLabel; }
  QLabel* WindLabel() const { return Form.WindLabel; }
  QLabel* TemperatureLabel() const { return Form.TemperatureLabel; }
  QLineEdit* RangeEdit() const { return Form.RangeEdit; }
  QLineEdit* ICAOEdit() const { return Form.ICAOEdit; }
  // The status line's one line about the link.
  QLabel* LinkState() const { return Form.LinkState; }

 private:
  TMainForm& Form;
};

// A temporary working directory for the console; the process's working directory is restored after.
class TFixtureFolder {
 public:
  TFixtureFolder() : Previous(QDir::currentPath()) {
    EXPECT_TRUE(Folder.isValid());
    QDir::setCurrent(Folder.path());
  }
  ~TFixtureFolder() { QDir::setCurrent(Previous); }
  TFixtureFolder(const TFixtureFolder&) = delete;
  TFixtureFolder& operator=(const TFixtureFolder&) = delete;

  QString Path() const { return Folder.path(); }

  void Write(const QString& name, const std::string& text) const {
    QFile file(Folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }
  // A file of the test data folder, copied under its own name or another.
  void Copy(const QString& dataFile, const QString& name = {}) const {
    const QString target = Folder.filePath(name.isEmpty() ? dataFile : name);
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANDEL_TEST_DATA "/") + dataFile, target))
        << dataFile.toStdString();
  }

 private:
  QTemporaryDir Folder;
  QString Previous;
};

// Runs `action` on the next modal dialog as soon as it is shown. If the action leaves the dialog
// open, it is cancelled after a while so that a failing test cannot hang.
inline void OnNextDialog(std::function<void(QDialog*)> action) {
  auto* poll = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, started, action] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog != nullptr && dialog->isVisible()) {
      poll->stop();
      poll->deleteLater();
      QPointer<QDialog> guard(dialog);
      action(dialog);
      if (guard && guard->isVisible()) {
        ADD_FAILURE() << "the dialog stayed open";
        QTimer::singleShot(500, guard.data(), [guard] {
          if (guard) guard->reject();
        });
      }
    } else if (started->elapsed() > 5000) {
      ADD_FAILURE() << "no dialog was shown";
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(5);
}

// Runs the event loop until the link is idle: nothing queued or running, every answer taken over.
inline bool SettleLink(const TLinkThread& link, int timeoutMs = 10000) {
  QElapsedTimer waited;
  waited.start();
  while (!link.Idle()) {
    if (waited.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!link.Idle()) QThread::msleep(1);
  }
  return true;
}

// The widget of a dialog that keys go to: its focused control, or the dialog.
inline QWidget* KeyTarget(QDialog* dialog) {
  QWidget* focus = dialog->focusWidget();
  return focus != nullptr ? focus : dialog;
}

// The console built from a fixture folder: Airport.xml from the test data, plus whatever a test
// writes before Make().
class ConsoleTest : public ::testing::Test {
 protected:
  // The user's data folder (where the recordings go) is the fixture folder's "data".
  ConsoleTest() {
    Folder.Copy(QStringLiteral("Airport.xml"));
    qputenv("XDG_DATA_HOME", (Folder.Path() + QStringLiteral("/data")).toUtf8());
  }

  ~ConsoleTest() override { Form.reset(); }

  TMainForm& Make() {
    Form = std::make_unique<TMainForm>(Transport);
    // Ticks come from the tests, not from the clock.
    Inside().Timer()->stop();
    return *Form;
  }
  // The console on these data folders instead of the working directory alone.
  TMainForm& Make(TDataFolders folders) {
    Form = std::make_unique<TMainForm>(Transport, std::move(folders));
    Inside().Timer()->stop();
    return *Form;
  }

  // The main window's insides; valid after Make().
  TMainFormProbe Inside() const { return TMainFormProbe(*Form); }

  void Connect() {
    ASSERT_EQ(Inside().ConnectButton()->text(), QStringLiteral("Connect To FS"));
    Form->ConnectButtonALTClick();
    Settle();
    ASSERT_TRUE(Inside().Connected()) << ::testing::PrintToString(Recorder.AllTexts());
  }

  // Runs the event loop until the link thread has done everything handed to it and its answers
  // have been taken over (at most 10 s); the emulator may be touched again after this.
  void Settle() { ASSERT_TRUE(SettleLink(*Inside().Link())); }

  // One tick of the main cycle, with whatever it asked of the link done.
  void Tick() {
    Form->TimerTimer();
    Settle();
  }

  // Presses a key on the main window the way a user does: at the focused control.
  void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != Form.get()) target = Form.get();
    QTest::keyClick(target, key, modifiers);
  }

  TFixtureFolder Folder;
  TMessageRecorder Recorder;
  TModuleEmulator Emulator;
  TLoopbackTransport Transport{Emulator};
  std::unique_ptr<TMainForm> Form;
};

}  // namespace corvandel
