#include "console/CorvandelApplication.h"

#include "console/TMainForm.h"
#include "platform/TMessageSeam.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace corvandel {

int RunCorvandel(TFSUIPCTransport& transport, const TConsoleOptions& options) {
  // The application's title. No display name: the window system would append it to every window's
  // caption ("Corvandel - V1.01 \u2014 Corvandel", "Messages \u2014 Corvandel").
  QApplication::setApplicationName(QStringLiteral("Corvandel"));
  // The installed desktop entry: the desktop shows its name and icon for the console's windows.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.corvandel"));
  std::unique_ptr<TMainForm> form;
  try {
    form = std::make_unique<TMainForm>(transport, TDataFolders::ForProgram(options.DataFolder));
  } catch (const std::exception& error) {
    Messages().ShowError(error.what());
    return 1;
  }
  MainForm = form.get();
  form->show();
  return QApplication::exec();
}

}  // namespace corvandel
