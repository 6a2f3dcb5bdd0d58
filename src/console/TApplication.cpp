#include "console/TApplication.h"

#include "platform/TMessageSeam.h"

#include <QLocale>

#include <clocale>
#include <exception>
#include <new>

namespace corvandel {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The application object has just taken the user's locale for the C library; numbers stay with ".".
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    Messages().ShowError("Out of memory.");
  } catch (const std::exception& error) {
    Messages().ShowError(error.what());
  }
  return false;
}

}  // namespace corvandel
