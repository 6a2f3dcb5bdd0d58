// The importer on the made-up data files: what the console's own loader and the stand-in
// simulator's read back from the file it writes, the choice of airports, beacons and
// intersections, stable bytes, and a failed import that leaves the old file alone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/Wgs84Radii.h"
#include "corvandel-import/TImporter.h"
#include "corvandel-sim/SimAirportFile.h"
#include "import/ImportTestSupport.h"
#include "navdata/AirportSelection.h"
#include "navdata/TAirportFile.h"

namespace corvandel {
namespace {

using namespace importtest;

using TAirports = std::vector<std::unique_ptr<TAirport>>;

// Runs an import with the fixture files named one by one and these further arguments; returns
// the report, or the message in error when it failed.
TImportReport Import(std::vector<std::string> arguments, std::string* error = nullptr,
                     const std::string& apt = "apt-1000.dat", const std::string& nav = "nav-810.dat",
                     const std::string& fix = "fix-600.dat") {
  for (const auto& [option, file] : {std::pair{"--apt", apt}, {"--nav", nav}, {"--fix", fix}}) {
    arguments.push_back(option);
    arguments.push_back(file.find('/') == std::string::npos ? Fixture(file) : file);
  }
  TImportOptions options;
  std::string problem;
  if (!ParseImportOptions(arguments, options, problem)) {
    ADD_FAILURE() << problem;
    return {};
  }
  try {
    return RunImport(options, ResolveImportSources(options));
  } catch (const TImportError& failure) {
    if (error == nullptr) ADD_FAILURE() << failure.what();
    if (error != nullptr) *error = failure.what();
    return {};
  }
}

TAirports Load(const fs::path& path) {
  std::string parseError;
  TAirports airports = LoadAirportFile(path.string(), {}, &parseError);
  EXPECT_EQ(parseError, "");
  return airports;
}

template <class T>
std::vector<std::string> Names(const std::vector<std::unique_ptr<T>>& list) {
  std::vector<std::string> names;
  for (const auto& object : list)
    names.push_back(object->Name);
  return names;
}

std::vector<std::string> Codes(const TAirports& airports) {
  std::vector<std::string> codes;
  for (const auto& airport : airports)
    codes.push_back(airport->ICAO);
  return codes;
}

const TAirport& Find(const TAirports& airports, const std::string& code) {
  const TAirport* airport = SelectAirportByCode(airports, code);
  if (airport == nullptr) throw std::runtime_error("no airport " + code);
  return *airport;
}

constexpr double kMetresPerFoot = 0.3048;
// What a degrees-and-minutes text keeps: a hundredth of a minute, half of it by rounding.
constexpr double kTextPrecisionDeg = 0.005 / 60 + 1e-12;

struct TExpectedEnd {
  const char* Designator;
  double LatitudeDeg;
  double LongitudeDeg;
  double LengthM;
  double WidthM;
  int DirectionDeg;
};

void ExpectRunways(const TAirport& airport, const std::vector<TExpectedEnd>& expected) {
  ASSERT_EQ(airport.Runways.size(), expected.size()) << airport.ICAO;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const TRunway& runway = *airport.Runways[i];
    const TExpectedEnd& end = expected[i];
    EXPECT_EQ(runway.Name, end.Designator);
    EXPECT_NEAR(runway.Latitude, end.LatitudeDeg, 5e-7) << end.Designator;
    EXPECT_NEAR(runway.Longitude, end.LongitudeDeg, 5e-7) << end.Designator;
    EXPECT_EQ(runway.Length, std::lround(end.LengthM / kMetresPerFoot)) << end.Designator;
    EXPECT_EQ(runway.Width, std::lround(end.WidthM / kMetresPerFoot)) << end.Designator;
    EXPECT_EQ(runway.Direction, end.DirectionDeg) << end.Designator;
  }
}

TEST(Importer, WhatTheConsoleReadsBackMatchesTheSourceRows) {
  TTempFolder folder;
  const fs::path output = folder / "Airport.xml";
  const TImportReport report = Import({"ZZAA", "-o", output.string()});
  EXPECT_EQ(report.Airports, 1u);
  EXPECT_EQ(report.RunwayEnds, 4u);
  EXPECT_EQ(report.Intersections, 4u);
  EXPECT_EQ(report.VORs, 2u);
  EXPECT_EQ(report.DMEs, 3u);
  EXPECT_EQ(report.NDBs, 1u);
  EXPECT_EQ(report.UnwritableNames, 2u) << "the NDB Z.B and the intersection 13.26";

  const TAirports airports = Load(output);
  ASSERT_EQ(Codes(airports), std::vector<std::string>{"ZZAA"});
  const TAirport& alpha = *airports[0];
  // The middle of the box around the runway ends.
  EXPECT_NEAR(alpha.Latitude, 50.0, kTextPrecisionDeg);
  EXPECT_NEAR(alpha.Longitude, 8.025, kTextPrecisionDeg);

  // Both ends of each runway, in the order of the rows; the helipad only with --heliports.
  const double alongParallelM = 0.05 * wgs84::MetresPerDegreeEast(50.0);
  const double alongMeridianM = 0.04 * wgs84::MetresPerDegreeNorth(50.0);
  ExpectRunways(alpha, {{"09L", 50.0, 8.0, alongParallelM, 45.0, 90},
                        {"27R", 50.0, 8.05, alongParallelM, 45.0, 270},
                        {"18", 50.02, 8.02, alongMeridianM, 30.0, 180},
                        {"36", 49.98, 8.02, alongMeridianM, 30.0, 360}});

  // Beacons strictly inside the one-degree box: the VOR exactly one degree north is not written,
  // the one 0.99 degrees north is; the far NDB and the one whose name the file cannot hold are not.
  EXPECT_EQ(Names(alpha.VORs), (std::vector<std::string>{"ZAV", "ZIN"}));
  EXPECT_EQ(Names(alpha.DMEs), (std::vector<std::string>{"ZAV", "IZA", "ZDM"}));
  EXPECT_EQ(Names(alpha.NDBs), std::vector<std::string>{"ZA"});
  EXPECT_NEAR(alpha.VORs[1]->Latitude, 50.99, kTextPrecisionDeg);
  EXPECT_NEAR(alpha.DMEs[1]->Longitude, 8.04, kTextPrecisionDeg);

  // Intersections within 15 NM, by name, the one listed twice once; ZOUTS lies 15.6 NM away.
  EXPECT_EQ(Names(alpha.Intersections), (std::vector<std::string>{"ZEAST", "ZEDGE", "ZNEAR", "ZSOUT"}));
  EXPECT_NEAR(alpha.Intersections[2]->Latitude, 50.05, kTextPrecisionDeg);
  EXPECT_NEAR(alpha.Intersections[2]->Longitude, 8.0, kTextPrecisionDeg);

  // The stand-in simulator reads the same file.
  TSimWorld world;
  std::string error;
  ASSERT_TRUE(LoadSimWorld(output.string(), world, error)) << error;
  ASSERT_EQ(world.Airports.size(), 1u);
  ASSERT_EQ(world.Airports[0].Runways.size(), 4u);
  EXPECT_EQ(world.Airports[0].Runways[1].Designator, "27R");
  EXPECT_EQ(world.Airports[0].Runways[1].DirectionDeg, 270);
}

TEST(Importer, ReadsTheOldRunwayRowsOfVersion850) {
  TTempFolder folder;
  const fs::path output = folder / "Airport.xml";
  Import({"ZZOL", "-o", output.string()}, nullptr, "apt-850.dat");
  const TAirports airports = Load(output);
  ASSERT_EQ(airports.size(), 1u);
  const TAirport& old = *airports[0];
  ASSERT_EQ(Names(old.Runways), (std::vector<std::string>{"18", "36", "09L", "27R"}));
  const double halfDeg = 2500 * kMetresPerFoot / wgs84::MetresPerDegreeNorth(50.0);
  ExpectRunways(old, {{"18", 50.0 + halfDeg, 9.0, 5000 * kMetresPerFoot, 100 * kMetresPerFoot, 180},
                      {"36", 50.0 - halfDeg, 9.0, 5000 * kMetresPerFoot, 100 * kMetresPerFoot, 360},
                      {"09L", old.Runways[2]->Latitude, old.Runways[2]->Longitude, 3000 * kMetresPerFoot,
                       75 * kMetresPerFoot, 90},
                      {"27R", old.Runways[3]->Latitude, old.Runways[3]->Longitude, 3000 * kMetresPerFoot,
                       75 * kMetresPerFoot, 270}});
  // The ends of 09L lie 1500 ft either side of the row's centre.
  EXPECT_NEAR((old.Runways[2]->Longitude + old.Runways[3]->Longitude) / 2, 9.05, 1e-6);
}

TEST(Importer, WritesSeaplaneBasesHeliportsAndTheirRunwaysOnlyWhenAskedFor) {
  TTempFolder folder;
  const fs::path output = folder / "Airport.xml";
  std::string error;
  Import({"ZZSB", "-o", output.string()}, &error);
  EXPECT_EQ(error, "ZZSB is a seaplane base; add --seaplane-bases");
  Import({"ZZHP", "-o", output.string()}, &error);
  EXPECT_EQ(error, "ZZHP is a heliport; add --heliports");
  EXPECT_FALSE(fs::exists(output));

  Import({"ZZSB,ZZHP", "ZZAA", "--seaplane-bases", "--heliports", "-o", output.string()});
  const TAirports airports = Load(output);
  ASSERT_EQ(Codes(airports), (std::vector<std::string>{"ZZAA", "ZZHP", "ZZSB"}));
  EXPECT_EQ(Names(Find(airports, "ZZAA").Runways),
            (std::vector<std::string>{"09L", "27R", "18", "36", "H1"}));
  ExpectRunways(Find(airports, "ZZHP"), {{"H1", 50.6, 8.6, 20.0, 20.0, 360}});
  EXPECT_EQ(Names(Find(airports, "ZZSB").Runways), (std::vector<std::string>{"04", "22"}));
  EXPECT_EQ(Find(airports, "ZZSB").Runways[0]->Width, 131);
}

TEST(Importer, ChoosesAirportsAroundAnAirportOrAPoint) {
  TTempFolder folder;
  const fs::path output = folder / "Airport.xml";
  Import({"--around", "ZZAA:40", "-o", output.string()});
  TAirports airports = Load(output);
  EXPECT_EQ(Codes(airports), (std::vector<std::string>{"ZZAA", "ZZBB"})) << "sorted by code";
  // The VOR exactly one degree north of ZZAA lies inside the box of ZZBB: written, but ZZAA's
  // copies leave it out as the console does.
  EXPECT_EQ(Names(Find(airports, "ZZAA").VORs), (std::vector<std::string>{"ZAV", "ZIN"}));
  EXPECT_EQ(Names(Find(airports, "ZZBB").VORs), (std::vector<std::string>{"ZAV", "ZNO", "ZIN"}));

  Import({"--around=50.4,8.3:5", "-o", output.string()});
  EXPECT_EQ(Codes(Load(output)), std::vector<std::string>{"ZZBB"});

  std::string error;
  Import({"--around", "40.0,8.3:1", "-o", output.string()}, &error);
  EXPECT_EQ(error, "no airport lies within the selection; nothing was written");
  Import({"ZZXX", "-o", output.string()}, &error);
  EXPECT_EQ(error, "there is no airport ZZXX in " + Fixture("apt-1000.dat"));
  Import({"--around", "ZZXX:40", "-o", output.string()}, &error);
  EXPECT_EQ(error, "there is no airport ZZXX in " + Fixture("apt-1000.dat"));
  Import({"ZZNO", "-o", output.string()}, &error, "apt-1100.dat");
  EXPECT_EQ(error, "ZZNO has no runway, helipad, datum or tower to place it by");

  Import({"zzaa", "-o", output.string()});
  EXPECT_EQ(Codes(Load(output)), std::vector<std::string>{"ZZAA"}) << "a code in lower case";
  Import({"--world", "-o", output.string()});
  EXPECT_EQ(Codes(Load(output)), (std::vector<std::string>{"ZZAA", "ZZBB", "ZZDL"}));
}

TEST(Importer, LimitsTheIntersectionsToTheNearestWithinTheRadius) {
  TTempFolder folder;
  const fs::path output = folder / "Airport.xml";
  Import({"ZZAA", "--fix-limit", "2", "-o", output.string()});
  EXPECT_EQ(Names(Load(output)[0]->Intersections), (std::vector<std::string>{"ZNEAR", "ZSOUT"}));
  Import({"ZZAA", "--fix-radius", "4", "-o", output.string()});
  EXPECT_EQ(Names(Load(output)[0]->Intersections), (std::vector<std::string>{"ZNEAR", "ZSOUT"}));
  Import({"ZZAA", "--fix-limit", "0", "-o", output.string()});
  EXPECT_TRUE(Load(output)[0]->Intersections.empty());
  EXPECT_EQ(ReadBytes(output).find("<FIX>"), std::string::npos) << "no empty FIX group";
}

TEST(Importer, FindsIntersectionsAcrossTheDateLine) {
  TTempFolder folder;
  const fs::path output = folder / "Airport.xml";
  Import({"ZZDL", "-o", output.string()});
  const TAirports airports = Load(output);
  ASSERT_EQ(airports.size(), 1u);
  EXPECT_NEAR(std::fabs(airports[0]->Longitude), 180.0, kTextPrecisionDeg);
  EXPECT_EQ(Names(airports[0]->Intersections), (std::vector<std::string>{"ZDATE", "ZLINE"}));
  EXPECT_EQ(Names(airports[0]->Runways), (std::vector<std::string>{"09", "27"}));
}

TEST(Importer, TwoImportsOfTheSameDataGiveTheSameBytesWithTheSourceInTheHeader) {
  TTempFolder folder;
  Import({"--world", "-o", (folder / "first.xml").string()});
  Import({"--world", "-o", (folder / "second.xml").string()});
  const std::string first = ReadBytes(folder / "first.xml");
  EXPECT_EQ(first, ReadBytes(folder / "second.xml"));
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"first.xml", "second.xml"}))
      << "no temporary file stays";

  EXPECT_EQ(
      first.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- Airport file for the Corvandel", 0),
      0u);
  // The header comment with its line breaks and indentation read as single blanks.
  std::string header;
  for (const char c : first.substr(0, first.find("-->"))) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || header.empty() || header.back() != ' ') header += blank ? ' ' : c;
  }
  for (const char* text :
       {"from files named one by one: apt-1000.dat, nav-810.dat, fix-600.dat.",
        "Airports: every land airport. Intersections: within 15 NM of each airport, at most 40.",
        "Data cycle 2099.01 (apt.dat), 2099.01 (nav.dat), 2099.01 (fix.dat).",
        "apt.dat: 1000 Version - data cycle 2099.01, build 20990101, metadata AptXP1000. Copyright "
        "(c) 2099, Corvandel"}) {
    EXPECT_NE(header.find(text), std::string::npos) << text << "\n" << header;
  }
  EXPECT_EQ(first.find(CORVANDEL_DAT_FIXTURES), std::string::npos) << "no folder of the machine in the file";
}

TEST(Importer, AFailedImportLeavesTheOldFileAsItWas) {
  TTempFolder folder;
  const fs::path output = folder / "Airport.xml";
  WriteBytes(output, "the old file");
  const fs::path badNav = folder / "bad-nav.dat";
  WriteBytes(badNav,
             "I\n810 Version\n3 50.2 8.2 500 11500 130 1.0 ZAV ZULU VOR\n2 50.1 north 0 400 50 0.0 ZA ZULU "
             "NDB\n99\n");
  std::string error;
  Import({"ZZAA", "-o", output.string()}, &error, "apt-1000.dat", badNav.string());
  EXPECT_EQ(error,
            badNav.string() +
                ":4: NDB (row 2): field 3 should be the longitude, a longitude in degrees (-180 to 180), "
                "found \"north\"");
  EXPECT_EQ(ReadBytes(output), "the old file");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"Airport.xml", "bad-nav.dat"}));

  Import({"ZZAA", "-o", (folder / "missing" / "Airport.xml").string()}, &error);
  EXPECT_EQ(error, "cannot write " + (folder / "missing" / "Airport.xml").string() + ": there is no folder " +
                       (folder / "missing").string());
  Import({"ZZAA", "-o", folder.Root().string()}, &error);
  EXPECT_EQ(error, folder.Root().string() + " is a folder; name the file to write");
}

}  // namespace
}  // namespace corvandel
