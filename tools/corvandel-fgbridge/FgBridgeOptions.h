#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvandel {

// The command line of corvandel-fgbridge.
struct TFgBridgeOptions {
  std::string FlightGearUrl = "http://localhost:8080";  // FlightGear's --httpd server, without a trailing /
  std::string SocketDir;  // empty: the runtime directory from the environment
  std::optional<std::uint32_t> ModuleVersion;
  std::uint16_t SimulatorVersion = 7;
  std::string WindowClass = "UIPCMAIN";
  int CycleMs = 500;
  bool Help = false;
};

// False with a message for the user when the command line is not understood.
bool ParseFgBridgeOptions(int argc, const char* const* argv, TFgBridgeOptions& options, std::string& error);

// The --help text: options, the rules of the mapping in short, and the event log's lines.
std::string FgBridgeUsage();

}  // namespace corvandel
