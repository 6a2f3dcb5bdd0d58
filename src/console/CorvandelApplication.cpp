#include "console/CorvandelApplication.h"

#include "console/TMainForm.h"
#include "platform/TMessageSeam.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace corvandel {

int RunCorvandel(TFSUIPCTransport& transport) {
  QApplication::setApplicationName(QStringLiteral("Corvandel"));
  QApplication::setApplicationDisplayName(QStringLiteral("Corvandel"));
  std::unique_ptr<TMainForm> form;
  try {
    form = std::make_unique<TMainForm>(transport);
  } catch (const std::exception& error) {
    Messages().ShowError(error.what());
    return 1;
  }
  MainForm = form.get();
  form->show();
  return QApplication::exec();
}

}  // namespace corvandel
