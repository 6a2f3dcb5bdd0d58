/*
 * Answers the command line in two passes. AnswerInfoOptions scans the raw argv for --help or
 * --version before the application object exists and prints the usage text or the version, giving
 * exit status 0. ParseConsoleOptions then reads the arguments the window system left. It checks
 * that a --data folder exists and passes --link and --key-file with their values on, unread, as
 * strings. Any other argument ends parsing with a message on the error stream and an empty result.
 */
#include "console/CommandLine.h"

#include <filesystem>
#include <ostream>
#include <string_view>
#include <system_error>

#ifndef CORVANDEL_VERSION
#error "the build defines CORVANDEL_VERSION"
#endif

namespace corvandel {

const char* ConsoleVersion() {
  // The build's definition is returned as it stands; the #error check above stops a build that
  // lacks it.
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
         "      --data DIR   look for the files in DIR first, instead of the working directory\n"
         "      --link HOST:PORT\n"
         "                   reach the simulator through the network relay on its machine (\"--link\n"
         "                   local\": on this machine); also \"link = HOST:PORT\" in\n"
         "                   ~/.config/corvandel/corvandel.conf\n"
         "      --key-file PATH\n"
         "                   the relay's key (default ~/.config/corvandel/relay.key)\n"
         "  -h, --help       show this help and exit\n"
         "  -V, --version    show the version and exit\n"
         "\n"
         "The window system's own options (such as -platform or -display) are understood too.\n"
         "\n"
         "Files:\n"
         "  Airport.xml      airports, runways, intersections and radio beacons (required; make one\n"
         "                   for any region with corvandel-import)\n"
         "  script.txt       display configuration: font, start airport, colours, range and rings\n"
         "  ATC.txt          rewrites each ATC message before it is sent\n"
         "  ../img/ICAO.bmp  an optional picture of an airport, beside the folder of Airport.xml\n"
         "Each file is read from the first of these folders that holds it: the working directory (or\n"
         "the --data folder), your data folder $XDG_DATA_HOME/corvandel (by default\n"
         "~/.local/share/corvandel), and the sample installed with the program\n"
         "(share/corvandel/sample beside its bin folder).\n"
         "\n"
         "The simulator is reached through a Unix-domain socket and shared memory in\n"
         "$CORVANDEL_RUNTIME_DIR, else $XDG_RUNTIME_DIR, else /tmp/corvandel-UID (a folder of the same\n"
         "user, mode 0700); corvandel-sim is a stand-in simulator for trying the console out.\n";
}

std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, std::ostream& out) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Everything after "--" is left unread, so a "--help" placed after it gives no help text.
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
    // rfind at position 0 is a prefix test, so both "--data DIR" and "--data=DIR" take this
    // branch.
    if (arg == "--data" || arg.rfind("--data=", 0) == 0) {
      const bool joined = arg != "--data";
      // A separate --data with nothing after it is reported here, before args[++i] would read past
      // the end.
      if (!joined && i + 1 == args.size()) {
        err << "corvandel: --data needs a folder (see corvandel --help)\n";
        return std::nullopt;
      }
      // substr(7) drops the seven characters of "--data=", so "--data=/srv/maps" gives
      // "/srv/maps"; the separate form consumes the next argument instead.
      const std::string folder = joined ? arg.substr(7) : args[++i];
      std::error_code error;
      // The error_code overload makes a folder that cannot be examined count as not a folder
      // instead of throwing; an empty value, as from "--data=", is rejected too.
      if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        err << "corvandel: --data: '" << folder << "' is not a folder\n";
        return std::nullopt;
      }
      options.DataFolder = folder;
      continue;
    }
    if (arg == "--link" || arg == "--key-file" || arg.rfind("--link=", 0) == 0 ||
        arg.rfind("--key-file=", 0) == 0) {
      // The option is kept as written. "--link host:4000" adds two entries and "--link=host:4000"
      // adds one, since only a token without '=' takes the next argument as its value.
      options.LinkArguments.push_back(arg);
      if (arg.find('=') == std::string::npos) {
        if (i + 1 == args.size()) {
          err << "corvandel: " << arg << " needs a value (see corvandel --help)\n";
          return std::nullopt;
        }
        options.LinkArguments.push_back(args[++i]);
      }
      continue;
    }
    // A leading '-' marks an unknown option; any other word is a stray positional argument, which
    // the console does not take.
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
