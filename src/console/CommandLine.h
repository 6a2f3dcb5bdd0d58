#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace corvandel {

// The console's command line.
struct TConsoleOptions {
  // --data DIR: looked at first for the console's files, in place of the working directory.
  std::string DataFolder;
  // --link and --key-file with their values, in their order, for the link settings to read.
  std::vector<std::string> LinkArguments;
};

// The version the program reports ("1.01").
const char* ConsoleVersion();

// --help and --version (also -h and -V), answered before the application object exists so that they
// need no display: prints the text to `out` and gives the exit status 0. Empty when neither is given.
std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, std::ostream& out);

// Reads the arguments left after the window system took its own (the program name first). A bad
// command line is reported on `err`, naming the option and pointing at --help; the result is then
// empty and the program ends with status 2.
std::optional<TConsoleOptions> ParseConsoleOptions(const std::vector<std::string>& args, std::ostream& err);

// The --help text.
std::string ConsoleUsage();

}  // namespace corvandel
