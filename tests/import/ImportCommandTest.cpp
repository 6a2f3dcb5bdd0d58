// The importer's command line: its options, where it looks for the files of a FlightGear or
// X-Plane folder, and the program itself run as a process.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "corvandel-import/TImporter.h"
#include "import/ImportTestSupport.h"

namespace corvandel {
namespace {

using namespace importtest;

// An empty Error means the arguments must be accepted. Otherwise it is the exact message
// ParseImportOptions must give.
struct TOptionCase {
  const char* Label;
  std::vector<std::string> Arguments;
  std::string Error;  // empty: accepted
};

// Lets gtest print the case's Label when a case fails, instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TOptionCase& c) {
  return out << c.Label;
}

class ImportOptions : public ::testing::TestWithParam<TOptionCase> {};

// An accepted case must also leave `error` empty, because both the result and the message are
// compared.
TEST_P(ImportOptions, AcceptsOrNamesTheProblem) {
  TImportOptions options;
  std::string error;
  const bool accepted = ParseImportOptions(GetParam().Arguments, options, error);
  EXPECT_EQ(accepted, GetParam().Error.empty());
  EXPECT_EQ(error, GetParam().Error);
}

// The limits under test: --around radius above 0 and up to 10800 NM, a latitude within ±90 (95 is
// refused), --fix-radius from 0 to 600, and --fix-limit a whole number from 0 to 100000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportOptions,
    ::testing::Values(
        TOptionCase{"Codes", {"EDDN", "EDDM,EDDF"}, ""}, TOptionCase{"World", {"--world", "--quiet"}, ""},
        TOptionCase{"AroundAirport", {"--around", "EDDN:150"}, ""},
        TOptionCase{"AroundPoint", {"--around=-21.3,-157.9:60"}, ""}, TOptionCase{"Help", {"--help"}, ""},
        TOptionCase{"NoSelection",
                    {"--fgdata", "/x"},
                    "say which airports to import: --world, --around EDDN:150, or ICAO codes (see --help)"},
        TOptionCase{"TwoFolders",
                    {"--fgdata", "/a", "--xplane", "/b", "EDDN"},
                    "--fgdata and --xplane name two sources; choose one"},
        TOptionCase{"NoRadius",
                    {"--around", "EDDN"},
                    "--around EDDN: expected an airport code or latitude,longitude, a colon and a radius in "
                    "NM, such as EDDN:150 or 49.5,11.08:100"},
        TOptionCase{
            "ZeroRadius",
            {"--around", "EDDN:0"},
            "--around EDDN:0: the radius should be a number of nautical miles above 0 and up to 10800"},
        TOptionCase{"BadPoint",
                    {"--around", "95,11:10"},
                    "--around 95,11:10: the centre should be latitude,longitude in decimal degrees (such as "
                    "49.5,11.08, south and west negative)"},
        TOptionCase{"FixRadius",
                    {"EDDN", "--fix-radius", "-1"},
                    "--fix-radius -1: expected nautical miles from 0 to 600"},
        TOptionCase{"FixLimit",
                    {"EDDN", "--fix-limit=2.5"},
                    "--fix-limit 2.5: expected a whole number from 0 to 100000"},
        TOptionCase{"MissingValue", {"EDDN", "--output"}, "--output needs a value"},
        TOptionCase{"FlagWithValue", {"--world=yes"}, "--world takes no value"},
        TOptionCase{"Unknown", {"EDDN", "--fast"}, "unknown option --fast (see --help)"}),
    [](const auto& param) { return std::string(param.param.Label); });

// Each file holds one byte; only its presence is under test here. The FlightGear layout is found
// with both a .gz and an uncompressed file.
TEST(ImportSources, FindsTheFilesOfAFlightGearFolder) {
  TTempFolder folder;
  WriteBytes(folder / "Airports/apt.dat.gz", "x");
  WriteBytes(folder / "Navaids/nav.dat.gz", "x");
  WriteBytes(folder / "Navaids/fix.dat", "x");
  TImportOptions options;
  options.FlightGearFolder = folder.Root().string();
  TImportSources sources = ResolveImportSources(options);
  EXPECT_EQ(sources.Origin, "FlightGear data");
  EXPECT_EQ(sources.AptPath, (folder / "Airports/apt.dat.gz").string());
  EXPECT_EQ(sources.AptLabel, "Airports/apt.dat.gz");
  EXPECT_EQ(sources.FixLabel, "Navaids/fix.dat");

  // A fix file named in the options replaces the folder's fix file, and its label becomes the name
  // it was given.
  options.FixFile = Fixture("fix-600.dat");
  sources = ResolveImportSources(options);
  EXPECT_EQ(sources.FixPath, Fixture("fix-600.dat"))
      << "a file named on the command line replaces the folder's";
  EXPECT_EQ(sources.FixLabel, "fix-600.dat");

  // Without a nav file, ResolveImportSources throws. The message names both accepted forms,
  // nav.dat and nav.dat.gz.
  fs::remove(folder / "Navaids/nav.dat.gz");
  try {
    ResolveImportSources(options);
    // Reached only if nothing was thrown.
    FAIL();
  } catch (const TImportError& error) {
    EXPECT_EQ(std::string(error.what()), "found none of Navaids/nav.dat[.gz] in " + folder.Root().string());
  }
  options.FlightGearFolder = (folder / "nowhere").string();
  EXPECT_THROW(ResolveImportSources(options), TImportError);
}

// earth_fix.dat exists in both places and the Custom Data copy is chosen. earth_nav.dat exists
// only in the default data, so it comes from there.
TEST(ImportSources, TakesXPlaneCustomDataBeforeItsDefaultData) {
  TTempFolder folder;
  WriteBytes(folder / "Global Scenery/Global Airports/Earth nav data/apt.dat", "x");
  WriteBytes(folder / "Resources/default data/earth_nav.dat", "x");
  WriteBytes(folder / "Resources/default data/earth_fix.dat", "x");
  WriteBytes(folder / "Custom Data/earth_fix.dat", "x");
  TImportOptions options;
  options.XPlaneFolder = folder.Root().string();
  const TImportSources sources = ResolveImportSources(options);
  EXPECT_EQ(sources.Origin, "X-Plane data");
  EXPECT_EQ(sources.AptLabel, "Global Scenery/Global Airports/Earth nav data/apt.dat");
  EXPECT_EQ(sources.NavLabel, "Resources/default data/earth_nav.dat");
  EXPECT_EQ(sources.FixLabel, "Custom Data/earth_fix.dat");
}

// Runs the program with a shell and gives back its exit code and everything it printed.
int RunProgram(const std::string& arguments, std::string& output) {
  // The program path is single-quoted. Arguments go to the shell as given, so callers quote paths
  // with spaces. 2>&1 captures error messages along with normal output.
  const std::string command = std::string("'") + CORVANDEL_IMPORT_PROGRAM + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  output.clear();
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, count);
  const int status = pclose(pipe);
  // -1 stands for a failed popen or an abnormal end, such as a signal. This keeps it apart from
  // the program's own exit codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The exit codes under test are 0 when the file is written, 1 for unreadable data, and 2 for a bad
// command line.
TEST(ImportProgram, WritesTheFileOrSaysWhyNotWithItsExitCode) {
  TTempFolder folder;
  const fs::path output = folder / "Airport.xml";
  const std::string files = "--apt '" + Fixture("apt-1000.dat") + "' --nav '" + Fixture("nav-810.dat") +
                            "' --fix '" + Fixture("fix-600.dat") + "'";
  std::string printed;
  EXPECT_EQ(RunProgram(files + " ZZAA -o '" + output.string() + "'", printed), 0) << printed;
  // rfind(..., 0) == 0 checks that the output starts with this text.
  EXPECT_EQ(printed.rfind("Wrote " + output.string() + " (", 0), 0u) << printed;
  EXPECT_NE(printed.find("1 airports with 4 runway ends and 4 intersections, 2 VORs, 3 DMEs, 1 NDBs"),
            std::string::npos)
      << printed;
  EXPECT_TRUE(fs::exists(output));

  EXPECT_EQ(RunProgram(files + " --quiet ZZAA -o '" + output.string() + "'", printed), 0);
  EXPECT_EQ(printed, "");

  const fs::path badApt = folder / "apt.dat";
  WriteBytes(badApt, "I\n1300 Version - data cycle 2401\n99\n");
  // Only the apt error is expected, even though the nav and fix files x and y do not exist.
  EXPECT_EQ(RunProgram("--apt '" + badApt.string() + "' --nav x --fix y ZZAA -o '" + output.string() + "'",
                       printed),
            1);
  EXPECT_EQ(printed,
            "corvandel-import: " + badApt.string() +
                ":2: version 1300 of apt.dat is not one this importer reads (versions 850 to 1200)\n");

  // No airport selection gives exit code 2. The message is the same as the NoSelection option
  // case, prefixed with the program's name.
  EXPECT_EQ(RunProgram(files, printed), 2);
  EXPECT_EQ(printed,
            "corvandel-import: say which airports to import: --world, --around EDDN:150, or ICAO codes (see "
            "--help)\n");
  EXPECT_EQ(RunProgram("--help", printed), 0);
  EXPECT_EQ(printed.rfind("Usage: corvandel-import", 0), 0u);
}

}  // namespace
}  // namespace corvandel
