// The readers of apt.dat, nav.dat and fix.dat: each row kind and version on small made-up files,
// plain and gzip-compressed, and the messages for files and rows they cannot read.

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/Wgs84Radii.h"
#include "navdata/TAptDatReader.h"
#include "navdata/TDatLineReader.h"
#include "navdata/TFixDatReader.h"
#include "navdata/TNavDatReader.h"

namespace corvandel {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
  return std::string(CORVANDEL_TEST_DATA) + "/dat/" + name;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of its own for files a test writes, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    Path = fs::temp_directory_path() /
           ("corvandel-dat-" + std::to_string(::getpid()) + "-" + std::to_string(Count++));
    fs::create_directories(Path);
  }
  ~TempFolder() { fs::remove_all(Path); }
  std::string File(const std::string& name) const { return (Path / name).string(); }

 private:
  static inline int Count = 0;
  fs::path Path;
};

void WriteGzip(const std::string& path, const std::string& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

std::vector<TAptAirport> ReadAirports(TDatLineReader& lines, TDatHeader* header = nullptr) {
  TAptDatReader reader(lines);
  if (header != nullptr) *header = reader.Header();
  std::vector<TAptAirport> airports;
  TAptAirport airport;
  while (reader.Next(airport))
    airports.push_back(airport);
  return airports;
}

std::vector<TAptAirport> ReadAirports(const std::string& path) {
  auto lines = TDatLineReader::OpenFile(path, path);
  return ReadAirports(*lines);
}

std::vector<TNavaid> ReadNavaids(const std::string& path) {
  auto lines = TDatLineReader::OpenFile(path, path);
  TNavDatReader reader(*lines);
  std::vector<TNavaid> navaids;
  TNavaid navaid;
  while (reader.Next(navaid))
    navaids.push_back(navaid);
  return navaids;
}

std::vector<TFix> ReadFixes(const std::string& path) {
  auto lines = TDatLineReader::OpenFile(path, path);
  TFixDatReader reader(*lines);
  std::vector<TFix> fixes;
  TFix fix;
  while (reader.Next(fix))
    fixes.push_back(fix);
  return fixes;
}

TEST(AptDatReader, ReadsRunwaysHelipadsAndTheKindsOfAirport) {
  TDatHeader header;
  auto lines = TDatLineReader::OpenFile(Fixture("apt-1000.dat"), "apt-1000.dat");
  const std::vector<TAptAirport> airports = ReadAirports(*lines, &header);
  EXPECT_EQ(header.Version, 1000);
  EXPECT_EQ(header.DataCycle, "2099.01");
  EXPECT_NE(header.Text.find("Copyright (c) 2099, Corvandel test data"), std::string::npos);

  ASSERT_EQ(airports.size(), 5u);
  const TAptAirport& alpha = airports[0];
  EXPECT_EQ(alpha.ICAO, "ZZAA");
  EXPECT_EQ(alpha.Name, "Alpha International");
  EXPECT_EQ(alpha.Kind, TAptAirportKind::Land);
  EXPECT_EQ(alpha.Line, 4);
  ASSERT_EQ(alpha.Runways.size(), 3u);
  const TAptRunway& crossing = alpha.Runways[1];
  EXPECT_EQ(crossing.Kind, TAptRunwayKind::Land);
  EXPECT_EQ(crossing.Ends[0].Designator, "18");
  EXPECT_EQ(crossing.Ends[1].Designator, "36");
  EXPECT_DOUBLE_EQ(crossing.Ends[1].Position.LatitudeDeg, 49.98);
  EXPECT_DOUBLE_EQ(crossing.Ends[1].Position.LongitudeDeg, 8.02);
  EXPECT_NEAR(crossing.LengthM, 0.04 * wgs84::MetresPerDegreeNorth(50.0), 0.01);
  EXPECT_DOUBLE_EQ(crossing.WidthM, 30.0);
  EXPECT_NEAR(crossing.HeadingDeg, 180.0, 1e-9);
  const TAptRunway& helipad = alpha.Runways[2];
  EXPECT_EQ(helipad.Kind, TAptRunwayKind::Helipad);
  EXPECT_EQ(helipad.EndCount, 1);
  EXPECT_EQ(helipad.Ends[0].Designator, "H1");
  EXPECT_DOUBLE_EQ(helipad.HeadingDeg, 100.0);
  EXPECT_DOUBLE_EQ(helipad.LengthM, 14.94);
  ASSERT_TRUE(alpha.Tower.has_value());
  EXPECT_DOUBLE_EQ(alpha.Tower->LongitudeDeg, 8.025);

  EXPECT_EQ(airports[1].Kind, TAptAirportKind::SeaplaneBase);
  ASSERT_EQ(airports[1].Runways.size(), 1u);
  EXPECT_EQ(airports[1].Runways[0].Kind, TAptRunwayKind::Water);
  EXPECT_EQ(airports[1].Runways[0].Ends[1].Designator, "22");
  EXPECT_EQ(airports[2].Kind, TAptAirportKind::Heliport);
  EXPECT_EQ(airports[3].ICAO, "ZZDL");
  EXPECT_EQ(airports[4].ICAO, "ZZBB");
  EXPECT_EQ(airports[4].Line, 27);
}

TEST(AptDatReader, PlacesAnAirportByDatumRunwaysHelipadsOrTower) {
  const std::vector<TAptAirport> modern = ReadAirports(Fixture("apt-1100.dat"));
  ASSERT_EQ(modern.size(), 3u);
  ASSERT_TRUE(AirportReferencePoint(modern[0]).has_value());
  EXPECT_DOUBLE_EQ(AirportReferencePoint(modern[0])->LatitudeDeg, 50.25)
      << "the datum comes before the runways";
  EXPECT_DOUBLE_EQ(AirportReferencePoint(modern[0])->LongitudeDeg, 8.25);
  ASSERT_TRUE(AirportReferencePoint(modern[1]).has_value());
  EXPECT_DOUBLE_EQ(AirportReferencePoint(modern[1])->LatitudeDeg, 50.3) << "the tower, with nothing else";
  EXPECT_FALSE(AirportReferencePoint(modern[2]).has_value()) << "half a datum places nothing";

  const std::vector<TAptAirport> airports = ReadAirports(Fixture("apt-1000.dat"));
  // The middle of the box around the runway ends; the helipad and tower lie inside and do not count.
  EXPECT_DOUBLE_EQ(AirportReferencePoint(airports[0])->LatitudeDeg, 50.0);
  EXPECT_DOUBLE_EQ(AirportReferencePoint(airports[0])->LongitudeDeg, 8.025);
  EXPECT_DOUBLE_EQ(AirportReferencePoint(airports[2])->LatitudeDeg, 50.6) << "a heliport by its helipad";
  // Runway ends on both sides of the date line: the box is the short way round.
  EXPECT_NEAR(std::fabs(AirportReferencePoint(airports[3])->LongitudeDeg), 180.0, 1e-9);
}

TEST(AptDatReader, TurnsTheOldRunwayRowsOfVersion850IntoBothEnds) {
  const std::vector<TAptAirport> airports = ReadAirports(Fixture("apt-850.dat"));
  ASSERT_EQ(airports.size(), 1u);
  const std::vector<TAptRunway>& runways = airports[0].Runways;
  ASSERT_EQ(runways.size(), 3u) << "the taxiway row is passed over";
  const TAptRunway& north = runways[0];
  EXPECT_EQ(north.Ends[0].Designator, "18");
  EXPECT_EQ(north.Ends[1].Designator, "36");
  const double halfDeg = 2500 * 0.3048 / wgs84::MetresPerDegreeNorth(50.0);
  EXPECT_NEAR(north.Ends[0].Position.LatitudeDeg, 50.0 + halfDeg, 1e-8)
      << "runway 18 begins north of the centre";
  EXPECT_NEAR(north.Ends[1].Position.LatitudeDeg, 50.0 - halfDeg, 1e-8);
  EXPECT_NEAR(north.Ends[0].Position.LongitudeDeg, 9.0, 1e-9);
  EXPECT_NEAR(north.LengthM, 5000 * 0.3048, 1e-9);
  EXPECT_NEAR(north.WidthM, 100 * 0.3048, 1e-9);
  EXPECT_EQ(runways[1].Ends[0].Designator, "09L");
  EXPECT_EQ(runways[1].Ends[1].Designator, "27R");
  EXPECT_LT(runways[1].Ends[0].Position.LongitudeDeg, 9.05);
  EXPECT_EQ(runways[2].Kind, TAptRunwayKind::Helipad);
  EXPECT_EQ(runways[2].Ends[0].Designator, "H1");
  EXPECT_DOUBLE_EQ(runways[2].HeadingDeg, 270.0);
}

TEST(AptDatReader, Version1200ReadsAsVersion1000) {
  const std::vector<TAptAirport> older = ReadAirports(Fixture("apt-1000.dat"));
  const std::vector<TAptAirport> newer = ReadAirports(Fixture("apt-1200.dat"));
  ASSERT_EQ(older.size(), newer.size());
  for (std::size_t i = 0; i < older.size(); ++i) {
    EXPECT_EQ(older[i].ICAO, newer[i].ICAO);
    ASSERT_EQ(older[i].Runways.size(), newer[i].Runways.size());
    for (std::size_t r = 0; r < older[i].Runways.size(); ++r)
      EXPECT_EQ(older[i].Runways[r].Ends[0].Designator, newer[i].Runways[r].Ends[0].Designator);
  }
}

// The same beacons in the layouts of three versions.
class NavDatVersions : public ::testing::TestWithParam<const char*> {};

TEST_P(NavDatVersions, ReadsNDBsVORsAndDMEsAndPassesOverTheRest) {
  const std::vector<TNavaid> navaids = ReadNavaids(Fixture(GetParam()));
  std::vector<std::string> seen;
  for (const TNavaid& navaid : navaids)
    seen.push_back(std::to_string(navaid.RowCode) + " " + navaid.Ident);
  EXPECT_EQ(seen, (std::vector<std::string>{"2 ZA", "3 ZAV", "12 ZAV", "12 IZA", "13 ZDM", "3 ZNO", "3 ZIN",
                                            "2 ZFA", "2 Z.B"}));
  EXPECT_EQ(navaids[0].Kind, TNavaidKind::NDB);
  EXPECT_EQ(navaids[0].Name, "ZULU ALPHA NDB");
  EXPECT_DOUBLE_EQ(navaids[0].Position.LatitudeDeg, 50.1);
  EXPECT_EQ(navaids[1].Kind, TNavaidKind::VOR);
  EXPECT_EQ(navaids[3].Kind, TNavaidKind::DME) << "the DME of an ILS has a row of its own";
  EXPECT_EQ(navaids[4].Kind, TNavaidKind::DME);
}

INSTANTIATE_TEST_SUITE_P(Layouts, NavDatVersions,
                         ::testing::Values("nav-810.dat", "nav-1150.dat", "nav-1200.dat"),
                         [](const auto& param) {
                           return std::string(param.param).substr(4, 4 - (param.param[7] == '.'));
                         });

class FixDatVersions : public ::testing::TestWithParam<const char*> {};

TEST_P(FixDatVersions, ReadsEveryIntersection) {
  const std::vector<TFix> fixes = ReadFixes(Fixture(GetParam()));
  ASSERT_EQ(fixes.size(), 9u);
  EXPECT_EQ(fixes[0].Ident, "ZNEAR");
  EXPECT_DOUBLE_EQ(fixes[0].Position.LatitudeDeg, 50.05);
  EXPECT_EQ(fixes[0].Line, 4);
  EXPECT_EQ(fixes[6].Ident, "13.26");
  EXPECT_DOUBLE_EQ(fixes[8].Position.LongitudeDeg, -179.99);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FixDatVersions,
                         ::testing::Values("fix-600.dat", "fix-1101.dat", "fix-1200.dat"),
                         [](const auto& param) {
                           return std::string(param.param).substr(4, 4 - (param.param[7] == '.'));
                         });

TEST(DatLineReader, ReadsGzipAsThePlainFileAndTellsACutShortOne) {
  const std::string plain = ReadBytes(Fixture("apt-1000.dat"));
  TempFolder folder;
  const std::string packed = folder.File("apt.dat.gz");
  WriteGzip(packed, plain);
  const std::vector<TAptAirport> fromPlain = ReadAirports(Fixture("apt-1000.dat"));
  const std::vector<TAptAirport> fromPacked = ReadAirports(packed);
  ASSERT_EQ(fromPlain.size(), fromPacked.size());
  EXPECT_EQ(fromPacked.back().ICAO, "ZZBB");
  EXPECT_EQ(fromPacked.back().Line, fromPlain.back().Line);

  // CR LF line breaks read the same.
  std::string crlf;
  for (const char c : plain)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TDatLineReader crlfLines(crlf, "crlf.dat");
  const std::vector<TAptAirport> fromCrlf = ReadAirports(crlfLines);
  ASSERT_EQ(fromCrlf.size(), fromPlain.size());
  EXPECT_EQ(fromCrlf[0].Name, "Alpha International");

  const std::string bytes = ReadBytes(packed);
  const std::string cut = folder.File("cut.dat.gz");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 30);
  try {
    ReadAirports(cut);
    FAIL() << "a cut-short gzip file was read";
  } catch (const TDatError& error) {
    EXPECT_NE(std::string(error.what()).find(cut + ": cannot be read"), std::string::npos) << error.what();
  }
}

// A file that cannot be read, and the message that names where and what was expected.
struct TBadFile {
  const char* Label;
  TDatKind Kind;
  std::string Text;
  std::string Message;
};

std::ostream& operator<<(std::ostream& out, const TBadFile& c) {
  return out << c.Label;
}

class DatReaderRefuses : public ::testing::TestWithParam<TBadFile> {};

const std::string kAptHead = "I\n1000 Version - data cycle 2099.01\n";
const std::string kNavHead = "I\n810 Version - data cycle 2099.01\n";
const std::string kFixHead = "I\n600 Version - data cycle 2099.01\n";
const std::string kRunwayEnds = " 09 50.0 8.0 0.00 0.00 3 1 0 1 27 50.0 8.05 0.00 0.00 3 2 1 1\n";

TEST_P(DatReaderRefuses, WithTheFileLineAndWhatWasExpected) {
  const TBadFile& c = GetParam();
  TDatLineReader lines(c.Text, "test.dat");
  try {
    if (c.Kind == TDatKind::Airports) {
      ReadAirports(lines);
    } else if (c.Kind == TDatKind::Navaids) {
      TNavDatReader reader(lines);
      TNavaid navaid;
      while (reader.Next(navaid)) {
      }
    } else {
      TFixDatReader reader(lines);
      TFix fix;
      while (reader.Next(fix)) {
      }
    }
    FAIL() << "read without complaint";
  } catch (const TDatError& error) {
    EXPECT_EQ(std::string(error.what()), c.Message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DatReaderRefuses,
    ::testing::Values(
        TBadFile{"Empty", TDatKind::Airports, "", "test.dat: is empty; expected an X-Plane apt.dat file"},
        TBadFile{"NotADataFile", TDatKind::Navaids, "\n<?xml version=\"1.0\"?>\n",
                 "test.dat:2: expected \"I\" or \"A\" and the version line that begin an X-Plane nav.dat "
                 "file (such "
                 "as \"1000 Version - data cycle ...\"), found \"<?xml version=\"1.0\"?>\""},
        TBadFile{"NoVersion", TDatKind::Fixes, "I\nVersion 600\n",
                 "test.dat:2: expected the version line of fix.dat (such as \"1000 Version - data cycle "
                 "...\"), found "
                 "\"Version 600\""},
        TBadFile{"NumberWithoutVersion", TDatKind::Fixes, "I\n 50.0 8.0 ZNEAR\n99\n",
                 "test.dat:2: expected the version line of fix.dat (such as \"1000 Version - data cycle "
                 "...\"), found "
                 "\"50.0 8.0 ZNEAR\""},
        TBadFile{"VersionTooOld", TDatKind::Airports,
                 "I\n810 Version - data cycle 2008.01\n1 0 0 0 ZZAA A\n99\n",
                 "test.dat:2: version 810 of apt.dat is not one this importer reads (versions 850 to 1200)"},
        TBadFile{"VersionTooNew", TDatKind::Navaids, "A\n1300 Version\n99\n",
                 "test.dat:2: version 1300 of nav.dat is not one this importer reads (versions 810 to 1200)"},
        TBadFile{"NoEndLine", TDatKind::Airports, kAptHead + "1 0 0 0 ZZAA A\n",
                 "test.dat:3: the file ends without its closing line \"99\" (it may be cut short)"},
        TBadFile{"RowBeforeAirport", TDatKind::Airports, kAptHead + "\n100 45" + kRunwayEnds + "99\n",
                 "test.dat:4: row 100 stands before the first airport header (row 1, 16 or 17)"},
        TBadFile{"RowCodeNotANumber", TDatKind::Airports, kAptHead + "1 0 0 0 ZZAA A\nX1 2 3\n99\n",
                 "test.dat:4: expected a row code (a whole number) at the start of the row, found \"X1\""},
        TBadFile{
            "HeaderWithoutCode", TDatKind::Airports, kAptHead + "1 0 0 0\n99\n",
            "test.dat:3: airport header (row 1) has 4 fields; expected at least 5 (row code, elevation, two "
            "flags, identifier and name)"},
        TBadFile{
            "RunwayCut", TDatKind::Airports,
            kAptHead + "1 0 0 0 ZZAA A\n100 45 1 0 0.25 1 2 1 09 50.0 8.0\n99\n",
            "test.dat:4: land runway (row 100) has 11 fields; expected at least 26 (width, surface, "
            "shoulder, "
            "smoothness, lights and signs, then for each end its designator, position, displaced threshold, "
            "overrun, markings and lights)"},
        TBadFile{
            "RunwayLatitude", TDatKind::Airports,
            kAptHead + "1 0 0 0 ZZAA A\n100 45 1 0 0.25 1 2 1 09 5O.0 8.0 0.00 0.00 3 1 0 1 27 50.0 8.05 0 0 "
                       "3 2 1 1\n99\n",
            "test.dat:4: land runway (row 100): field 10 should be the first end's latitude, a latitude in "
            "degrees (-90 to 90), found \"5O.0\""},
        TBadFile{
            "RunwayBeyondThePole", TDatKind::Airports,
            kAptHead + "1 0 0 0 ZZAA A\n100 45 1 0 0.25 1 2 1 09 50.0 8.0 0.00 0.00 3 1 0 1 27 95.0 8.05 0 0 "
                       "3 2 1 1\n99\n",
            "test.dat:4: land runway (row 100): field 19 should be the second end's latitude, a latitude in "
            "degrees (-90 to 90), found \"95.0\""},
        TBadFile{"NegativeWidth", TDatKind::Airports,
                 kAptHead + "1 0 0 0 ZZAA A\n100 -45 1 0 0.25 1 2 1" + kRunwayEnds + "99\n",
                 "test.dat:4: land runway (row 100): field 2 should be the width in metres, a number of 0 or "
                 "more, "
                 "found \"-45\""},
        TBadFile{
            "OldRunwayNumber", TDatKind::Airports,
            "I\n850 Version\n1 0 0 0 ZZAA A\n10 50.0 8.0 9L 90.0 3000 0.0 0.0 75 101101 1 0 1 0.25 0\n99\n",
            "test.dat:4: runway or taxiway (row 10): field 4 should be the runway number, such as 08x, 26L, "
            "xxx "
            "for a taxiway or H1x for a helipad, found \"9L\""},
        TBadFile{"HelipadLength", TDatKind::Airports,
                 kAptHead + "1 0 0 0 ZZAA A\n102 H1 50.0 8.0 0.0 long 20 1 0 0 0.0 0\n99\n",
                 "test.dat:4: helipad (row 102): field 6 should be the length in metres, a number of 0 or "
                 "more, found "
                 "\"long\""},
        TBadFile{"BeaconWithoutName", TDatKind::Navaids, kNavHead + "3 50.2 8.2 500 11500 130 1.0 ZAV\n99\n",
                 "test.dat:3: VOR (row 3) has 8 fields; expected at least 9 (position, elevation, frequency, "
                 "range, "
                 "a number, identifier and name)"},
        TBadFile{"BeaconRegionMissing", TDatKind::Navaids,
                 "I\n1150 Version\n2 50.1 8.1 0 400 50 0.0 ZA ZULU NDB\n99\n",
                 "test.dat:3: NDB (row 2) has 10 fields; expected at least 11 (position, elevation, "
                 "frequency, range, "
                 "a number, identifier, terminal area, region and name)"},
        TBadFile{"BeaconLongitude", TDatKind::Navaids,
                 kNavHead + "13 50.3 190.0 500 11200 40 0.0 ZDM ZULU DME\n99\n",
                 "test.dat:3: DME (row 13): field 3 should be the longitude, a longitude in degrees (-180 to "
                 "180), "
                 "found \"190.0\""},
        TBadFile{"BeaconFrequency", TDatKind::Navaids,
                 kNavHead + "2 50.1 8.1 0 four 50 0.0 ZA ZULU NDB\n99\n",
                 "test.dat:3: NDB (row 2): field 5 should be the frequency, a number, found \"four\""},
        TBadFile{"FixWithoutName", TDatKind::Fixes, kFixHead + " 50.05 8.0\n99\n",
                 "test.dat:3: intersection has 2 fields; expected at least 3 (latitude, longitude and "
                 "identifier)"},
        TBadFile{
            "FixRegionMissing", TDatKind::Fixes, "I\n1101 Version\n 50.05 8.0 ZNEAR\n99\n",
            "test.dat:3: intersection has 3 fields; expected at least 5 (latitude, longitude, identifier, "
            "terminal area and region)"},
        TBadFile{"FixLatitude", TDatKind::Fixes, kFixHead + " nan 8.0 ZNEAR\n99\n",
                 "test.dat:3: intersection: field 1 should be the latitude, a latitude in degrees (-90 to "
                 "90), found "
                 "\"nan\""},
        TBadFile{"FixListCutShort", TDatKind::Fixes, kFixHead + " 50.05 8.0 ZNEAR\n",
                 "test.dat:3: the file ends without its closing line \"99\" (it may be cut short)"}),
    [](const auto& param) { return std::string(param.param.Label); });

TEST(DatLineReader, TakesAVersionLineWithoutTheLineBeforeItAsFlightGearWritesIt) {
  const std::string text =
      "\r\n810 Version - data cycle 2013.10, build 20131334.\r\n\r\n2 50.1 8.1 0 400 50 0.0 ZA ZULU "
      "NDB\r\n99\r\n";
  TDatLineReader lines(text, "nav.dat");
  TNavDatReader reader(lines);
  EXPECT_EQ(reader.Header().Version, 810);
  EXPECT_EQ(reader.Header().DataCycle, "2013.10");
  TNavaid navaid;
  ASSERT_TRUE(reader.Next(navaid));
  EXPECT_EQ(navaid.Ident, "ZA");
  EXPECT_EQ(navaid.Line, 4);
  EXPECT_FALSE(reader.Next(navaid));
}

TEST(DatLineReader, RefusesALineLongerThanAMegabyte) {
  const std::string text = kFixHead + std::string(TDatLineReader::kMaxLineBytes + 1, '5') + "\n99\n";
  TDatLineReader lines(text, "long.dat");
  TFixDatReader reader(lines);
  TFix fix;
  try {
    reader.Next(fix);
    FAIL() << "an endless line was read";
  } catch (const TDatError& error) {
    EXPECT_EQ(std::string(error.what()),
              "long.dat:3: the line is longer than 1 MB; this is not a data file of the expected kind");
  }
}

TEST(DatLineReader, NamesAFileThatCannotBeOpened) {
  try {
    TDatLineReader::OpenFile("/nonexistent/apt.dat", "/nonexistent/apt.dat");
    FAIL();
  } catch (const TDatError& error) {
    EXPECT_EQ(std::string(error.what()), "/nonexistent/apt.dat: cannot be opened: No such file or directory");
  }
}

}  // namespace
}  // namespace corvandel
