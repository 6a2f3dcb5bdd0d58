#pragma once

// The real main window built in a fixture folder of its own, over the module emulator.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

#include "console/TMainForm.h"
#include "platform/TMessageSeam.h"
#include "scripting/EScriptError.h"
#include "simlink/TLoopbackTransport.h"
#include "simlink/TModuleEmulator.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace corvandel {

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

// The widget of a dialog that keys go to: its focused control, or the dialog.
inline QWidget* KeyTarget(QDialog* dialog) {
  QWidget* focus = dialog->focusWidget();
  return focus != nullptr ? focus : dialog;
}

// The console built from a fixture folder: Airport.xml from the test data, plus whatever a test
// writes before Make().
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { Folder.Copy(QStringLiteral("Airport.xml")); }

  ~ConsoleTest() override { Form.reset(); }

  TMainForm& Make() {
    Form = std::make_unique<TMainForm>(Transport);
    // Ticks come from the tests, not from the clock.
    Form->Timer->stop();
    return *Form;
  }

  void Connect() {
    ASSERT_EQ(Form->ConnectButton->text(), QStringLiteral("Connect To FS"));
    Form->ConnectButtonALTClick();
    ASSERT_TRUE(Form->Connected) << ::testing::PrintToString(Recorder.AllTexts());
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
