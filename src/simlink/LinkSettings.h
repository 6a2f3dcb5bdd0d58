#pragma once

// Where a client program reaches the simulator: the local transport, or the network relay at
// HOST:PORT with the relay's key. Set in the settings file and on the command line, the command line
// winning:
//   settings file ($XDG_CONFIG_HOME/corvandel/corvandel.conf, else ~/.config/corvandel/corvandel.conf):
//     # comment
//     link = simpc.local:9137        (or: link = local)
//     key-file = /home/me/.config/corvandel/relay.key
//   command line: --link HOST:PORT | --link local, --key-file PATH

#include <cstdint>
#include <string>
#include <string_view>

#include "simlink/RelayProtocol.h"

namespace corvandel {

struct TLinkSettings {
  bool Relay = false;  // false: the local transport
  std::string Host;
  std::uint16_t Port = relay::kDefaultPort;
  std::string KeyFile;  // empty: relay::DefaultKeyFile()
};

// The settings file's usual place; empty when the home folder is unknown.
std::string DefaultLinkSettingsFile();

// Reads "name = value" lines of a settings file into `settings`; false with "file:line: reason".
bool ParseLinkSettings(std::string_view text, const std::string& fileName, TLinkSettings& settings,
                       std::string& error);

// The settings file at `fileName` (missing is fine), then the command line's options; every other
// argument is an error. False with a message for the user.
bool ReadLinkSettings(const std::string& fileName, int argc, const char* const* argv, TLinkSettings& settings,
                      std::string& error);

}  // namespace corvandel
