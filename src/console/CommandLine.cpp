#include "console/CommandLine.h"

#include <ostream>
#include <string_view>

#ifndef CORVANDEL_VERSION
#error "the build defines CORVANDEL_VERSION"
#endif

namespace corvandel {

const char* ConsoleVersion() {
  return CORVANDEL_VERSION;
}

std::string ConsoleUsage() {
  return "Usage: corvandel [OPTION]...\n"
         "\n"
         "A radar console for a flight simulator: shows the simulator's AI traffic around an airport\n"
         "on an approach or tower scope, with range rings, radio beacons, intersections and the\n"
         "weather, and sends ATC messages to the pilot.\n"
         "\n"
         "Options:\n"
         "  -h, --help       show this help and exit\n"
         "  -V, --version    show the version and exit\n"
         "\n"
         "The window system's own options (such as -platform or -display) are understood too.\n"
         "\n"
         "Files:\n"
         "  Airport.xml      airports, runways, intersections and radio beacons (required)\n"
         "  script.txt       display configuration: font, start airport, colours, range and rings\n"
         "  ATC.txt          rewrites each ATC message before it is sent\n"
         "  ../img/ICAO.bmp  an optional picture of an airport\n"
         "They are read from the working directory.\n"
         "\n"
         "The simulator is reached through a Unix-domain socket and shared memory in\n"
         "$CORVANDEL_RUNTIME_DIR, else $XDG_RUNTIME_DIR, else /tmp/corvandel-UID (a folder of the same\n"
         "user, mode 0700); corvandel-sim is a stand-in simulator for trying the console out.\n";
}

std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, std::ostream& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      out << ConsoleUsage();
      return 0;
    }
    if (arg == "--version" || arg == "-V") {
      out << "corvandel " << ConsoleVersion() << '\n';
      return 0;
    }
  }
  return std::nullopt;
}

std::optional<TConsoleOptions> ParseConsoleOptions(const std::vector<std::string>& args, std::ostream& err) {
  TConsoleOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind('-', 0) == 0) {
      err << "corvandel: unknown option '" << arg << "'";
    } else {
      err << "corvandel: unexpected argument '" << arg << "'";
    }
    err << " (see corvandel --help)\n";
    return std::nullopt;
  }
  return options;
}

}  // namespace corvandel
