// corvandel: the radar console. Reads "Airport.xml", "script.txt" and "ATC.txt" from the working
// directory and reaches the simulator through the POSIX transport, or, with --link HOST:PORT (or
// "link = HOST:PORT" in the settings file), through the network relay on the simulator's machine.

#include <cstdio>
#include <memory>
#include <string>

#include "console/CorvandelApplication.h"
#include "console/TApplication.h"
#include "platform/TMessageSeam.h"
#include "platform/TQtMessageSeam.h"
#include "simlink/LinkSettings.h"
#include "simlink/RelayKeyFile.h"
#include "simlink/TPosixTransport.h"
#include "simlink/TTcpTransport.h"

int main(int argc, char** argv) {
  corvandel::TApplication application(argc, argv);
  corvandel::TQtMessageSeam messages;
  corvandel::SetMessages(&messages);

  corvandel::TLinkSettings link;
  std::string error;
  std::unique_ptr<corvandel::TFSUIPCTransport> transport;
  if (corvandel::ReadLinkSettings(corvandel::DefaultLinkSettingsFile(), argc, argv, link, error)) {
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
    status = corvandel::RunCorvandel(*transport);
  } else {
    corvandel::Messages().ShowError(error);
  }
  corvandel::SetMessages(nullptr);
  return status;
}
