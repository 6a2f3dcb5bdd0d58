#pragma once

#include <cstdint>
#include <string>

#include "simlink/RelayProtocol.h"
#include "simlink/TRelayServer.h"

namespace corvandel {

// The command line of corvandel-relay.
struct TRelayOptions {
  std::string Address = relay::kDefaultListenAddress;
  std::uint16_t Port = relay::kDefaultPort;
  std::string KeyFile;  // empty: relay::DefaultKeyFile()
  TRelayLimits Limits;
  bool Help = false;
};

// False with a message for the user when the command line is not understood.
bool ParseRelayOptions(int argc, const char* const* argv, TRelayOptions& options, std::string& error);

std::string RelayUsage();

}  // namespace corvandel
