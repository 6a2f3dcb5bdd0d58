// corvandel: the radar console. Reads "Airport.xml", "script.txt" and "ATC.txt" from its data folders
// and reaches the simulator through the POSIX transport; see --help.

#include "console/CommandLine.h"
#include "console/CorvandelApplication.h"
#include "console/TApplication.h"
#include "platform/TMessageSeam.h"
#include "platform/TQtMessageSeam.h"
#include "simlink/TPosixTransport.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  // --help and --version print and end before any window exists, so they need no display.
  if (const std::optional<int> status = corvandel::AnswerInfoOptions(argc, argv, std::cout)) return *status;
  corvandel::TApplication application(argc, argv);
  std::vector<std::string> args;
  for (const QString& arg : QCoreApplication::arguments())
    args.push_back(arg.toStdString());
  const std::optional<corvandel::TConsoleOptions> options = corvandel::ParseConsoleOptions(args, std::cerr);
  if (!options) return 2;
  corvandel::TQtMessageSeam messages;
  corvandel::SetMessages(&messages);
  corvandel::TPosixTransport transport;
  const int status = corvandel::RunCorvandel(transport, *options);
  corvandel::SetMessages(nullptr);
  return status;
}
