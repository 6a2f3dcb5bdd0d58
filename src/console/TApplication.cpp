#include "console/TApplication.h"

#include "platform/TMessageSeam.h"

#include <exception>
#include <new>

namespace corvandel {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
