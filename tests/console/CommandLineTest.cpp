// The console's command line: --help and --version answered before any window exists, and a
// command line it does not understand refused with a pointer to --help.

#include "console/CommandLine.h"

#include "common/CaseName.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <sstream>
#include <string>
#include <vector>

namespace corvandel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One case of the information options: the arguments after the program name, whether
// AnswerInfoOptions should answer them itself, and how its output must begin.
struct InfoCase {
  const char* Name;
  std::vector<const char*> Args;  // after the program name
  bool Answered;
  const char* OutputStart;
};

// gtest prints a parameter with this, so a failing case shows its name rather than the raw bytes
// of the struct.
void PrintTo(const InfoCase& c, std::ostream* out) {
  *out << c.Name;
}

class InfoOptions : public ::testing::TestWithParam<InfoCase> {};

// An unanswered case must return no status and print nothing, so that the program goes on to run;
// an answered case must return status 0 and print text that starts with OutputStart.
TEST_P(InfoOptions, PrintAndEndOrLeaveTheRunToTheProgram) {
  const InfoCase& c = GetParam();
  // The program name goes first, as main receives it, so that the function sees the same argc and
  // argv layout.
  std::vector<const char*> argv{"corvandel"};
  argv.insert(argv.end(), c.Args.begin(), c.Args.end());
  std::ostringstream out;
  const std::optional<int> status = AnswerInfoOptions(static_cast<int>(argv.size()), argv.data(), out);
  if (!c.Answered) {
    EXPECT_FALSE(status.has_value());
    EXPECT_EQ(out.str(), "");
    return;
  }
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_THAT(out.str(), StartsWith(c.OutputStart));
}

// AfterWindowSystemOptions shows that --version is still found after "-platform offscreen";
// AfterTheEndOfOptions shows that "--" ends option scanning, so the "--help" after it is left
// unanswered.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoOptions,
    ::testing::Values(InfoCase{"Help", {"--help"}, true, "Usage: corvandel [OPTION]...\n"},
                      InfoCase{"ShortHelp", {"-h"}, true, "Usage: corvandel"},
                      InfoCase{"Version", {"--version"}, true, "corvandel 1.01\n"},
                      InfoCase{"ShortVersion", {"-V"}, true, "corvandel 1.01\n"},
                      InfoCase{"AfterWindowSystemOptions",
                               {"-platform", "offscreen", "--version"},
                               true,
                               "corvandel 1.01\n"},
                      InfoCase{"NoArguments", {}, false, ""},
                      InfoCase{"AfterTheEndOfOptions", {"--", "--help"}, false, ""}),
    test::CaseName());

// With only the program name, parsing succeeds and writes nothing to the error stream.
TEST(ConsoleOptions, NoArgumentsRun) {
  std::ostringstream err;
  EXPECT_TRUE(ParseConsoleOptions({"corvandel"}, err).has_value());
  EXPECT_EQ(err.str(), "");
}

TEST(ConsoleOptions, WhatIsNotUnderstoodIsNamedWithAPointerToHelp) {
  std::ostringstream err;
  EXPECT_FALSE(ParseConsoleOptions({"corvandel", "--bogus"}, err).has_value());
  EXPECT_EQ(err.str(), "corvandel: unknown option '--bogus' (see corvandel --help)\n");
  // Clearing the stream makes each check see only the message of its own call.
  err.str("");
  EXPECT_FALSE(ParseConsoleOptions({"corvandel", "Airport.xml"}, err).has_value());
  EXPECT_THAT(err.str(), HasSubstr("unexpected argument 'Airport.xml'"));
}

// The "--data path" and "--data=path" forms must give the same DataFolder. A missing value, a path
// that is not a folder and an empty value after '=' are all refused.
TEST(ConsoleOptions, DataNamesAnExistingFolder) {
  const QTemporaryDir folder;
  const std::string path = folder.path().toStdString();
  std::ostringstream err;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"corvandel", "--data", path},
                                               std::vector<std::string>{"corvandel", "--data=" + path}}) {
    const std::optional<TConsoleOptions> options = ParseConsoleOptions(args, err);
    ASSERT_TRUE(options.has_value()) << err.str();
    EXPECT_EQ(options->DataFolder, path);
  }
  EXPECT_FALSE(ParseConsoleOptions({"corvandel", "--data"}, err).has_value());
  EXPECT_THAT(err.str(), HasSubstr("--data needs a folder"));
  err.str("");
  EXPECT_FALSE(ParseConsoleOptions({"corvandel", "--data", path + "/missing"}, err).has_value());
  EXPECT_EQ(err.str(), "corvandel: --data: '" + path + "/missing' is not a folder\n");
  err.str("");
  // For the empty value after '=', only the refusal is checked, not its message.
  EXPECT_FALSE(ParseConsoleOptions({"corvandel", "--data="}, err).has_value());
}

// The usage text must name every option, data file and folder listed here.
TEST(ConsoleOptions, HelpNamesEveryOptionFileAndPlace) {
  const std::string usage = ConsoleUsage();
  for (const char* word : {"--data DIR", "--help", "--version", "Airport.xml", "script.txt", "ATC.txt",
                           "corvandel-import", "~/.local/share/corvandel", "share/corvandel/sample"})
    EXPECT_THAT(usage, HasSubstr(word));
}

}  // namespace
}  // namespace corvandel
