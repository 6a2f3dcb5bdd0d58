#pragma once

#include <QApplication>

namespace corvandel {

// The console's application object. It makes "." the decimal separator of every number conversion
// of the process, once, before any window exists. An error that escapes an event handler (a timer
// tick, a click, a key) is shown in an error dialog and the event loop goes on, instead of ending
// the program.
class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace corvandel
