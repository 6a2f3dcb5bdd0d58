// What reaches the simulator from outside besides the link: COM frequencies typed by the operator,
// the position encodings it publishes, input lines, the command line and the airport file's
// coordinate texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvandel-sim/SimCoordinates.h"
#include "simlink/WireFormat.h"
#include "corvandel-sim/SimOptions.h"
#include "corvandel-sim/TSimLineReader.h"

namespace corvandel {
namespace {

// Valid says whether ParseCom1 must accept Text, and Bcd is the four-digit value it must give
// back.
struct FrequencyCase {
  const char* Text;
  bool Valid;
  std::uint16_t Bcd;
};

class ComFrequency : public ::testing::TestWithParam<FrequencyCase> {};

// The 0xBEEF start value is left in place only when a refused text never writes the output.
TEST_P(ComFrequency, ReadsAsFourBcdDigits) {
  std::uint16_t bcd = 0xBEEF;
  // The leading "1" of the frequency is not stored: "118.25" becomes the digits 1, 8, 2, 5, that
  // is 0x1825.
  EXPECT_EQ(wire::ParseCom1(GetParam().Text, bcd), GetParam().Valid);
  if (GetParam().Valid) {
    EXPECT_EQ(bcd, GetParam().Bcd);
    // Formatting the value back must give the same first three characters, so "118" round-trips to
    // a text that starts with "118".
    EXPECT_EQ(wire::FormatCom1(bcd).substr(0, 3), std::string(GetParam().Text).substr(0, 3));
  }
}

// 118 and 136.975 are accepted while 117.99 and 137.00 are refused, which fixes the band's edges.
// A trailing dot, a comma, a letter, a fourth decimal or an empty text are each refused. A third
// decimal is dropped: 121.755 gives 0x2175.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComFrequency,
    ::testing::Values(FrequencyCase{"118.25", true, 0x1825}, FrequencyCase{"121.755", true, 0x2175},
                      FrequencyCase{"136.975", true, 0x3697}, FrequencyCase{"118", true, 0x1800},
                      FrequencyCase{"118.2", true, 0x1820}, FrequencyCase{"117.99", false, 0},
                      FrequencyCase{"137.00", false, 0}, FrequencyCase{"118.", false, 0},
                      FrequencyCase{"1a8.25", false, 0}, FrequencyCase{"118,25", false, 0},
                      FrequencyCase{"118.2555", false, 0}, FrequencyCase{"", false, 0}));

struct PositionCase {
  bool Latitude;
  double Degrees;
};

class PositionEncoding : public ::testing::TestWithParam<PositionCase> {};

// What the simulator writes reads back through the console's formula: high + low / 2^32 for a
// positive high half, high - low / 2^32 otherwise.
TEST_P(PositionEncoding, ReadsBackThroughTheConsolesFormula) {
  // Latitude divides the decoded value by 10001750 per 90 degrees and longitude by 2^32 per 360
  // degrees, the same scales the console uses.
  const PositionCase& c = GetParam();
  const wire::TSplit64 split =
      c.Latitude ? wire::EncodeLatitude(c.Degrees) : wire::EncodeLongitude(c.Degrees);
  const double units = wire::DecodeFixedPoint(split);
  const double degrees = c.Latitude ? units * 90.0 / 10001750.0 : units * 360.0 / 4294967296.0;
  EXPECT_NEAR(degrees, c.Degrees, 1e-7);
  // The high half must carry the sign, so a value just below zero, such as -0.0000001, still gets
  // a high half of at most zero.
  if (c.Degrees < 0.0) {
    EXPECT_LE(split.High, 0);
  } else {
    EXPECT_GE(split.High, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PositionEncoding,
                         ::testing::Values(PositionCase{true, 49.49867}, PositionCase{true, -33.95},
                                           PositionCase{true, 0.0}, PositionCase{true, -0.0000001},
                                           PositionCase{true, 89.9}, PositionCase{false, 11.0775},
                                           PositionCase{false, -70.8125}, PositionCase{false, 179.999},
                                           PositionCase{false, -0.5}));

// The callbacks collect each complete line and count each line that is too long.
TEST(SimLineReader, SplitsLinesAndDropsOverlongOnes) {
  std::vector<std::string> lines;
  int overlong = 0;
  TSimLineReader reader([&](std::string_view line) { lines.emplace_back(line); }, [&] { ++overlong; });
  // A CR before the LF is dropped, and "com1 1" waits for the rest of its line in the next Feed.
  reader.Feed("key 9\r\ncom1 1");
  // The second newline gives an empty line, which is still passed on.
  reader.Feed("18.25\n\n");
  // The run of 'a' and the run of 'b' after it have no newline between them, so they form one
  // overlong line: it is dropped whole and counted once, even though it spans two Feed calls.
  reader.Feed(std::string(TSimLineReader::kMaxLineLength + 10, 'a'));
  reader.Feed(std::string(3 * TSimLineReader::kMaxLineLength, 'b') + "\nstatus\nqu");
  // "qu" and "it" are joined across calls, and Finish hands on the last line even though no
  // newline ends it.
  reader.Feed("it");
  reader.Finish();
  EXPECT_EQ(lines, (std::vector<std::string>{"key 9", "com1 118.25", "", "status", "quit"}));
  EXPECT_EQ(overlong, 1);
}

TEST(SimOptions, ReadsEveryOptionAndRefusesBadOnes) {
  // Options take their value either as the next word or after "=", as --data=x.xml shows.
  const char* full[] = {"corvandel-sim",    "--airport", "EDDM",         "--data=x.xml",
                        "--seed",           "77",        "--socket-dir", "/tmp/d",
                        "--module-version", "19980004",  "--fs-version", "8",
                        "--window-class",   "FS98MAIN",  "--aircraft",   "190",
                        "--time",           "06:30"};
  TSimOptions options;
  std::string error;
  ASSERT_TRUE(ParseSimOptions(static_cast<int>(std::size(full)), full, options, error)) << error;
  EXPECT_EQ(options.Airport, "EDDM");
  EXPECT_EQ(options.DataFile, "x.xml");
  EXPECT_EQ(options.Seed, 77u);
  EXPECT_EQ(options.SocketDir, "/tmp/d");
  // The module version text is read as hexadecimal: "19980004" becomes 0x19980004.
  EXPECT_EQ(options.ModuleVersion, 0x19980004u);
  EXPECT_EQ(options.SimulatorVersion, 8);
  EXPECT_EQ(options.WindowClass, "FS98MAIN");
  EXPECT_EQ(options.AircraftCount, 190);
  // "06:30" gives 6 × 3600 + 30 × 60 = 23400 seconds after midnight.
  EXPECT_EQ(options.StartSecondsOfDay, 6 * 3600 + 30 * 60);
  EXPECT_FALSE(options.Help);

  // 191 aircraft is refused while 190 is accepted above. A lower-case window class, an
  // out-of-range simulator version, a non-number, 24:00, a bad hex digit, a missing value, an
  // unknown option and a word that is not an option are each refused with a message.
  const std::vector<std::vector<const char*>> bad = {
      {"sim", "--aircraft", "191"},
      {"sim", "--aircraft", "-1"},
      {"sim", "--window-class", "uipcmain"},
      {"sim", "--fs-version", "70000"},
      {"sim", "--seed", "x"},
      {"sim", "--time", "24:00"},
      {"sim", "--module-version", "0xZZ"},
      {"sim", "--airport"},
      {"sim", "--frobnicate"},
      {"sim", "stray"},
  };
  for (const auto& args : bad) {
    TSimOptions ignored;
    error.clear();
    // args[1] names the option under test when a case is wrongly accepted.
    EXPECT_FALSE(ParseSimOptions(static_cast<int>(args.size()), args.data(), ignored, error)) << args[1];
    EXPECT_FALSE(error.empty());
  }
  const char* help[] = {"sim", "--help"};
  // --help parses as success and only sets Help, so the caller prints the usage text.
  ASSERT_TRUE(ParseSimOptions(2, help, options, error));
  EXPECT_TRUE(options.Help);
  // The usage text has to list the key command and the format of the removal line, two things
  // operators and scripts depend on.
  EXPECT_NE(SimUsage().find("key 9"), std::string::npos);
  EXPECT_NE(SimUsage().find("removed id=N callsign=ID"), std::string::npos);
}

struct CoordinateCase {
  const char* Text;
  bool Valid;
  double Degrees;
};

class CoordinateText : public ::testing::TestWithParam<CoordinateCase> {};

TEST_P(CoordinateText, ReadsAsTheConsoleReadsIt) {
  // The sentinel -1234 shows whether a refused text leaves the output alone; it is only checked
  // for valid cases.
  double degrees = -1234.0;
  EXPECT_EQ(simcoord::ParseCoordinate(GetParam().Text, degrees), GetParam().Valid);
  if (GetParam().Valid) {
    EXPECT_NEAR(degrees, GetParam().Degrees, 1e-9);
  }
}

// N and E give positive degrees and S and W negative ones, with degrees and decimal minutes after
// the letter. A plain decimal number with an optional minus is also accepted. A text without
// minutes or with unreadable minutes is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoordinateText,
    ::testing::Values(CoordinateCase{"N49 29.87", true, 49.0 + 29.87 / 60.0},
                      CoordinateCase{"E011 04.65", true, 11.0775}, CoordinateCase{"W9 15.00", true, -9.25},
                      CoordinateCase{"S33 57.00", true, -33.95}, CoordinateCase{"49.4978", true, 49.4978},
                      CoordinateCase{"-9.25", true, -9.25}, CoordinateCase{"NE49 1.0", true, 0.0},
                      CoordinateCase{"", false, 0}, CoordinateCase{"N49", false, 0},
                      CoordinateCase{"N49 x", false, 0}, CoordinateCase{"abc", false, 0}));

}  // namespace
}  // namespace corvandel
