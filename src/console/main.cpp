// corvandel: the radar console. Takes no arguments; reads "Airport.xml", "script.txt" and "ATC.txt"
// from the working directory and reaches the simulator through the POSIX transport.

#include "console/CorvandelApplication.h"
#include "platform/TMessageSeam.h"
#include "platform/TQtMessageSeam.h"
#include "simlink/TPosixTransport.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  corvandel::TQtMessageSeam messages;
  corvandel::SetMessages(&messages);
  corvandel::TPosixTransport transport;
  const int status = corvandel::RunCorvandel(transport);
  corvandel::SetMessages(nullptr);
  return status;
}
