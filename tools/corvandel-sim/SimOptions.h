#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvandel {

// The command line of corvandel-sim.
struct TSimOptions {
  std::string Airport = "EDDN";
  std::string DataFile = "Airport.xml";
  std::optional<std::uint64_t> Seed;
  std::string SocketDir;  // empty: the runtime directory from the environment
  std::optional<std::uint32_t> ModuleVersion;
  std::uint16_t SimulatorVersion = 7;
  std::string WindowClass = "UIPCMAIN";
  int AircraftCount = 150;
  std::optional<int> StartSecondsOfDay;  // empty: the machine's local time
  std::string Listen;   // ADDRESS[:PORT] of the network relay's listener; empty: none
  std::string KeyFile;  // the relay's key file; empty: the usual place
  // Plays this recording instead of simulating traffic.
  std::string ReplayFile;
  double ReplaySpeed = 1.0;
  std::optional<int> ReplayFromSecondsOfDay;  // empty: from the start
  bool Help = false;
};

// False with a message for the user when the command line is not understood.
bool ParseSimOptions(int argc, const char* const* argv, TSimOptions& options, std::string& error);

// The --help text: options, input commands and the event log's lines.
std::string SimUsage();

// "HH:MM" or "HH:MM:SS" as seconds of the day.
bool ParseClockText(const std::string& text, int& seconds);

}  // namespace corvandel
