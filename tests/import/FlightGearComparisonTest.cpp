// EDDN, PHNL and BIKF imported from the FlightGear data installed on this machine (Debian's
// flightgear-data-base) and loaded by the console, against the rows of the FlightGear files read
// here on their own: runway count and designators, runway ends, and the beacon names within the
// one-degree box. Skipped when the data is not installed.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/Wgs84Radii.h"
#include "corvandel-import/TImporter.h"
#include "import/ImportTestSupport.h"
#include "navdata/AirportSelection.h"
#include "navdata/TAirportFile.h"

namespace corvandel {
namespace {

using namespace importtest;

// SetUp skips the test when any of the three files is missing under this folder.
const std::string kFlightGear = "/usr/share/games/flightgear";
// The same three codes are passed to the importer below, and apt.dat rows are kept only for these.
const std::vector<std::string> kAirports = {"BIKF", "EDDN", "PHNL"};

// The lines of a gzip file, one call per line.
template <class F>
void EachLine(const std::string& path, F&& take) {
  // ASSERT_NE in this void helper returns only from EachLine, and then `take` is never called.
  // gzopen also reads a file that is not compressed.
  gzFile file = gzopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr) << path;
  // gzgets stops at a newline or when the 64 KiB buffer is full.
  std::vector<char> buffer(1 << 16);
  while (gzgets(file, buffer.data(), static_cast<int>(buffer.size())) != nullptr) {
    std::string line(buffer.data());
    // Both '\n' and '\r' are stripped, so files with CRLF line ends split into the same fields.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    take(line);
  }
  gzclose(file);
}

// Splits on runs of whitespace, so repeated spaces give no empty fields. An empty or blank line
// gives an empty vector.
std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string field;
  while (in >> field)
    fields.push_back(field);
  return fields;
}

struct TSourceEnd {
  std::string Designator;
  double Latitude;
  double Longitude;
};

struct TSourceBeacon {
  int Code;
  std::string Ident;
  double Latitude;
  double Longitude;
};

// Beacon idents that fail this test are left out of the comparison. "ABC" passes, while "?AB"
// (leading '?') and "A.B" ('.' is not in the set) fail.
bool IsElementName(const std::string& name) {
  return !name.empty() &&
         name.find_first_not_of("-0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz!?") ==
             std::string::npos &&
         name[0] != '!' && name[0] != '?';
}

class FlightGearComparison : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kFlightGear + "/Airports/apt.dat.gz") ||
        !fs::exists(kFlightGear + "/Navaids/nav.dat.gz") ||
        !fs::exists(kFlightGear + "/Navaids/fix.dat.gz")) {
      GTEST_SKIP() << "FlightGear's data is not installed in " << kFlightGear
                   << " (apt-get install flightgear-data-base); the comparison needs it";
    }
  }
};

TEST_F(FlightGearComparison, EddnPhnlAndBikfMatchTheFlightGearFiles) {
  // The rows as they stand in the files.
  std::map<std::string, std::vector<TSourceEnd>> runways;
  // Holds the code of the airport whose rows are being read. It is empty while inside any other
  // airport, so their runway rows are ignored.
  std::string current;
  EachLine(kFlightGear + "/Airports/apt.dat.gz", [&](const std::string& line) {
    const std::vector<std::string> f = Fields(line);
    if (f.empty()) return;
    // Row codes 1, 16 and 17 start an airport, with its code in field 4. runways[current] creates
    // the entry, so an airport with no 100 rows still counts in the size check at 463.
    if (f[0] == "1" || f[0] == "16" || f[0] == "17") {
      current = f.size() > 4 && std::count(kAirports.begin(), kAirports.end(), f[4]) ? f[4] : "";
      if (!current.empty()) runways[current];
    } else if (!current.empty() && f[0] == "100") {
      // A 100 row holds both ends: the designator, latitude and longitude in fields 8 to 10 and in
      // 17 to 19. They are pushed together, so end i's opposite end is i ^ 1.
      runways[current].push_back({f[8], std::stod(f[9]), std::stod(f[10])});
      runways[current].push_back({f[17], std::stod(f[18]), std::stod(f[19])});
    } else if (!current.empty() && f[0] == "10" && f[3] != "xxx") {
      ADD_FAILURE() << current << " has an old runway row; this comparison reads only rows 100";
    }
  });
  std::vector<TSourceBeacon> beacons;
  // Lines are skipped until one whose field 1 is "Version". After that, lines with fewer than 9
  // fields are still skipped.
  bool header = true;
  EachLine(kFlightGear + "/Navaids/nav.dat.gz", [&](const std::string& line) {
    const std::vector<std::string> f = Fields(line);
    if (header || f.size() < 9) {
      header = header && !(f.size() > 1 && f[1] == "Version");
      return;
    }
    // Codes 2, 3, 12 and 13 are kept, with the ident in field 7. At 506, code 3 goes to
    // expected[0] (VORs), 2 to expected[2] (NDBs), and 12 and 13 to expected[1] (DMEs).
    const int code = std::stoi(f[0]);
    if (code == 2 || code == 3 || code == 12 || code == 13)
      beacons.push_back({code, f[7], std::stod(f[1]), std::stod(f[2])});
  });
  // Every one of the three airports must have been found in apt.dat.
  ASSERT_EQ(runways.size(), kAirports.size());

  TTempFolder folder;
  const fs::path output = folder / "Airport.xml";
  TImportOptions options;
  std::string problem;
  ASSERT_TRUE(ParseImportOptions({"BIKF", "EDDN", "PHNL", "-o", output.string()}, options, problem))
      << problem;
  RunImport(options, ResolveImportSources(options));
  std::string parseError;
  const auto airports = LoadAirportFile(output.string(), {}, &parseError);
  EXPECT_EQ(parseError, "");
  ASSERT_EQ(airports.size(), kAirports.size());

  for (const std::string& code : kAirports) {
    SCOPED_TRACE(code);
    const TAirport* airport = SelectAirportByCode(airports, code);
    ASSERT_NE(airport, nullptr);
    const std::vector<TSourceEnd>& ends = runways[code];
    // Runway ends are compared one for one, in the order of the file's 100 rows.
    ASSERT_EQ(airport->Runways.size(), ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
      EXPECT_EQ(airport->Runways[i]->Name, ends[i].Designator);
      EXPECT_NEAR(airport->Runways[i]->Latitude, ends[i].Latitude, 5e-7);
      EXPECT_NEAR(airport->Runways[i]->Longitude, ends[i].Longitude, 5e-7);
      const double directionDeg = airport->Runways[i]->Direction;
      const TSourceEnd& other = ends[i ^ 1];
      const double middle = (other.Latitude + ends[i].Latitude) / 2;
      // A flat approximation: degree differences are scaled by the metres per degree at the mid
      // latitude of the two ends.
      const double northM = (other.Latitude - ends[i].Latitude) * wgs84::MetresPerDegreeNorth(middle);
      const double eastM = (other.Longitude - ends[i].Longitude) * wgs84::MetresPerDegreeEast(middle);
      // atan2(east, north) measures clockwise from north. Adding 360 and taking fmod brings the
      // result into 0 to 360, so equal east and north give 45.
      const double bearingDeg = std::fmod(std::atan2(eastM, northM) * 180 / std::numbers::pi + 360, 360);
      // remainder folds the difference into -180 to 180, so a direction of 359.8 against a bearing
      // of 0.1 counts as 0.3.
      EXPECT_LE(std::fabs(std::remainder(directionDeg - bearingDeg, 360.0)), 0.5) << ends[i].Designator;
      // Length is compared in feet: metres divided by 0.3048.
      EXPECT_NEAR(airport->Runways[i]->Length, std::hypot(northM, eastM) / 0.3048, 0.5) << ends[i].Designator;
    }
    // Beacons whose position as written lies inside the box: the file's texts keep a hundredth of a
    // minute, so beacons within that of the box's edge are left out of the comparison.
    const double margin = 0.01 / 60;
    std::multiset<std::string> expected[3];
    std::multiset<std::string> uncertain;
    for (const TSourceBeacon& beacon : beacons) {
      if (!IsElementName(beacon.Ident)) continue;
      const double dLat = std::fabs(beacon.Latitude - airport->Latitude);
      const double dLon = std::fabs(beacon.Longitude - airport->Longitude);
      // The box is one degree each way in latitude and in longitude, measured in degrees. Beacons
      // within `margin` of its edge go to `uncertain` instead.
      if (dLat < 1 - margin && dLon < 1 - margin) {
        expected[beacon.Code == 3 ? 0 : beacon.Code == 2 ? 2 : 1].insert(beacon.Ident);
      } else if (dLat < 1 + margin && dLon < 1 + margin) {
        uncertain.insert(beacon.Ident);
      }
    }
    // multiset::erase by value removes every copy. An uncertain name is therefore dropped from all
    // groups, even when another beacon with that name lies well inside the box.
    for (std::multiset<std::string>& group : expected)
      for (const std::string& name : uncertain)
        group.erase(name);
    // Uncertain names are dropped from the imported lists too, so both sides of each comparison
    // exclude the same names.
    const auto names = [&](const auto& list) {
      std::multiset<std::string> set;
      for (const auto& object : list)
        if (!uncertain.count(object->Name)) set.insert(object->Name);
      return set;
    };
    EXPECT_EQ(names(airport->VORs), expected[0]);
    EXPECT_EQ(names(airport->DMEs), expected[1]);
    EXPECT_EQ(names(airport->NDBs), expected[2]);
    EXPECT_FALSE(airport->Intersections.empty());
    // The counts are printed for the test log only; nothing checks them.
    std::printf("%s: %zu runway ends, %zu VORs, %zu DMEs, %zu NDBs, %zu intersections\n", code.c_str(),
                airport->Runways.size(), airport->VORs.size(), airport->DMEs.size(), airport->NDBs.size(),
                airport->Intersections.size());
  }
}

}  // namespace
}  // namespace corvandel
