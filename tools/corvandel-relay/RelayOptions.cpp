/*
 * Turns corvandel-relay's command line into TRelayOptions and gives its help text. Each option
 * except the help flags takes a value, written as "--name=value" or as the following argument. The
 * first argument that fails ends parsing with a message in `error`, and options not given keep the
 * defaults TRelayOptions sets.
 */
#include "corvandel-relay/RelayOptions.h"

#include <charconv>

namespace corvandel {

namespace {

// Only the whole text as a decimal number within [low, high] is accepted: "12x", an empty text, a
// sign or a number beyond 32 bits fails, and so does 0 for --max-clients.
bool ReadCount(const std::string& text, std::uint32_t low, std::uint32_t high, std::uint32_t& value) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && value >= low && value <= high;
}

}  // namespace

bool ParseRelayOptions(int argc, const char* const* argv, TRelayOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    std::string value;
    const std::size_t equals = name.find('=');
    // Only arguments beginning with "--" are split at "=", so "--help=x" is split here and then
    // refused as unknown. Any other non-help argument takes the next one as its value, so an
    // unknown name is reported only after that value is consumed, and an unknown last argument is
    // reported as needing a value.
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    } else if (name == "--help" || name == "-h" || name == "/?") {
      options.Help = true;
      continue;
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      error = name + " needs a value";
      return false;
    }
    std::uint32_t number = 0;
    if (name == "--listen") {
      // ParseHostPort writes the address, the port and, on failure, its own message.
      if (!relay::ParseHostPort(value, options.Address, options.Port, error)) return false;
    } else if (name == "--key-file") {
      if (value.empty()) {
        error = "--key-file needs a file name";
        return false;
      }
      options.KeyFile = value;
    } else if (name == "--max-clients") {
      if (!ReadCount(value, 1, 64, number)) {
        error = "--max-clients " + value + ": expected a number from 1 to 64";
        return false;
      }
      options.Limits.MaxClients = number;
    } else if (name == "--client-timeout-ms") {
      if (!ReadCount(value, 100, 600000, number)) {
        error = "--client-timeout-ms " + value + ": expected a number from 100 to 600000";
        return false;
      }
      // One timeout sets both the handshake limit and the per-request limit.
      options.Limits.HandshakeMs = number;
      options.Limits.MessageMs = number;
    } else {
      error = "unknown option " + name + " (see --help)";
      return false;
    }
  }
  return true;
}

std::string RelayUsage() {
  return "Usage: corvandel-relay.exe [options]\n"
         "\n"
         "Runs on the simulator's PC beside the simulator interface module and lets Corvandel consoles on\n"
         "other machines reach it over TCP. Only clients that hold the relay's key get in; every request\n"
         "is checked before the module sees it.\n"
         "\n"
         "Options:\n"
         "  --listen ADDRESS[:PORT]   where to listen (default 127.0.0.1:9137; give the PC's own address,\n"
         "                            or 0.0.0.0, to let other machines in)\n"
         "  --key-file PATH           the key file (default %LOCALAPPDATA%\\Corvandel\\relay.key); made with\n"
         "                            a new key on the first start\n"
         "  --max-clients N           consoles connected at once (default 8)\n"
         "  --client-timeout-ms N     time a client has for its handshake and for each request\n"
         "                            (default 5000)\n"
         "  --help                    this text\n"
         "\n"
         "Copy the key file to the console's machine (~/.config/corvandel/relay.key there, readable only by\n"
         "its user) and start the console with --link THIS-PC:9137.\n";
}

}  // namespace corvandel
