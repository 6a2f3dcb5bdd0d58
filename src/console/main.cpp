// corvandel: the radar console. Reads "Airport.xml", "script.txt" and "ATC.txt" from its data folders
// and reaches the simulator through the POSIX transport, or, with --link HOST:PORT (or
// "link = HOST:PORT" in the settings file), through the network relay on the simulator's machine;
// see --help.

#include "console/CommandLine.h"
#include "console/CorvandelApplication.h"
#include "console/TApplication.h"
#include "platform/TMessageSeam.h"
#include "platform/TQtMessageSeam.h"
#include "simlink/LinkSettings.h"
#include "simlink/RelayKeyFile.h"
#include "simlink/TPosixTransport.h"
#include "simlink/TTcpTransport.h"

#include <cstdio>
#include <iostream>
#include <memory>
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

  // The link's own options, behind the program's name as the link settings read them.
  std::vector<const char*> linkArgs{argv[0]};
  for (const std::string& arg : options->LinkArguments)
    linkArgs.push_back(arg.c_str());
  corvandel::TLinkSettings link;
  std::string error;
  std::unique_ptr<corvandel::TFSUIPCTransport> transport;
  if (corvandel::ReadLinkSettings(corvandel::DefaultLinkSettingsFile(), static_cast<int>(linkArgs.size()),
                                 linkArgs.data(), link, error)) {
    if (!link.Relay) {
      transport = std::make_unique<corvandel::TPosixTransport>();
    } else {
      const std::string keyFile = link.KeyFile.empty() ? corvandel::relay::DefaultKeyFile() : link.KeyFile;
      corvandel::relay::TKey key{};
      if (corvandel::relay::LoadKeyFile(keyFile, key, error)) {
        auto tcp = std::make_unique<corvandel::TTcpTransport>(link.Host, link.Port, key);
        // Why the relay cannot be reached goes to standard error; the connect button says that it failed.
        tcp->SetProblemLog([](const std::string& problem) { std::fprintf(stderr, "corvandel: %s\n", problem.c_str()); });
        transport = std::move(tcp);
      } else {
        error += "\n\nThe relay's key file comes from the simulator's machine (see the README).";
      }
      key.fill(0);
    }
  }
  int status = 2;
  if (transport) {
    status = corvandel::RunCorvandel(*transport, *options);
  } else {
    corvandel::Messages().ShowError(error);
  }
  corvandel::SetMessages(nullptr);
  return status;
}
