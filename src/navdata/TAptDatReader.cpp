/*
 * Reads airports one at a time from a text file of numbered rows: a header row (1, 16 or 17)
 * starts an airport, later rows add runways, helipads, a tower viewpoint and datum metadata, and
 * row 99 ends the file. Next reads until it meets the next header, which it keeps in Pending for
 * the following call; datum rows are held in reader state until FinishAirport attaches them.
 * Runway lengths and headings are worked out from the end positions on the ellipsoid, and old
 * row-10 runways get their ends from centre, heading and length. AirportReferencePoint then picks
 * one point for each airport.
 */
#include "navdata/TAptDatReader.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "navdata/TDatRow.h"

namespace corvandel {

namespace {

constexpr int kLandAirport = 1;
constexpr int kOldRunway = 10;
constexpr int kTower = 14;
constexpr int kSeaplaneBase = 16;
constexpr int kHeliport = 17;
constexpr int kEnd = 99;
constexpr int kLandRunway = 100;
constexpr int kWaterRunway = 101;
constexpr int kHelipad = 102;
constexpr int kMetadata = 1302;

// Field counts of the rows as the format defines them.
constexpr std::size_t kHeaderFields = 6;  // the name, the sixth, may be missing
constexpr std::size_t kLandRunwayFields = 26;
constexpr std::size_t kWaterRunwayFields = 9;
constexpr std::size_t kHelipadFields = 12;
constexpr std::size_t kOldRunwayFields = 15;
constexpr std::size_t kTowerFields = 5;

// Extends a box of longitudes by one, unwrapped next to the first so that a box across the date
// line stays small.
struct TBox {
  // Reference is the first longitude added; each later one is shifted by a turn to lie within 180
  // degrees of it. Example: 179.9 then -179.7 give West 179.9 and East 180.3, whose middle 180.1
  // comes back as -179.9.
  bool Empty = true;
  double South = 0, North = 0, West = 0, East = 0;
  double Reference = 0;

  void Add(const TGeoPoint& point) {
    double longitude = point.LongitudeDeg;
    if (Empty) {
      Reference = longitude;
      South = North = point.LatitudeDeg;
      West = East = longitude;
      Empty = false;
      return;
    }
    if (longitude - Reference > 180.0) longitude -= 360.0;
    if (longitude - Reference < -180.0) longitude += 360.0;
    South = std::min(South, point.LatitudeDeg);
    North = std::max(North, point.LatitudeDeg);
    West = std::min(West, longitude);
    East = std::max(East, longitude);
  }

  TGeoPoint Middle() const {
    double longitude = (West + East) / 2.0;
    if (longitude > 180.0) longitude -= 360.0;
    if (longitude < -180.0) longitude += 360.0;
    return {(South + North) / 2.0, longitude};
  }
};

// The designator of the opposite end of a row-10 runway: 08 and 26, 09L and 27R, 18C and 36C.
std::string OppositeDesignator(int number, char suffix) {
  // Runway numbers differ by 18: 08 gives 26, 26 gives 08, 18 gives 36 and 36 gives 18. Numbers
  // below 10 get a leading zero; L and R swap, any other suffix such as C is kept, and 0 means
  // none.
  const int opposite = number > 18 ? number - 18 : number + 18;
  std::string text = (opposite < 10 ? "0" : "") + std::to_string(opposite);
  if (suffix == 'L') {
    text += 'R';
  } else if (suffix == 'R') {
    text += 'L';
  } else if (suffix != 0) {
    text += suffix;
  }
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<TGeoPoint> AirportReferencePoint(const TAptAirport& airport) {
  // A datum from row 1302 wins. Otherwise the middle of the box of all runway ends is used;
  // helipads count only at an airport without runways, and the tower, which may itself be absent,
  // comes last.
  if (airport.Datum) return airport.Datum;
  TBox runways;
  TBox helipads;
  for (const TAptRunway& runway : airport.Runways) {
    TBox& box = runway.Kind == TAptRunwayKind::Helipad ? helipads : runways;
    for (int i = 0; i < runway.EndCount; ++i)
      box.Add(runway.Ends[static_cast<std::size_t>(i)].Position);
  }
  if (!runways.Empty) return runways.Middle();
  if (!helipads.Empty) return helipads.Middle();
  return airport.Tower;
}

TAptDatReader::TAptDatReader(TDatLineReader& lines) : Lines(lines) {
  // The file header is read at construction, so the first Next starts with the airport rows.
  FileHeader = Lines.ReadHeader(TDatKind::Airports);
}

bool TAptDatReader::Next(TAptAirport& airport) {
  // Returns false only once row 99 has been read; the airport passed in is overwritten on each
  // true return.
  if (Finished) return false;
  bool have = false;
  // A header read on the previous call starts this airport.
  if (HasPending) {
    airport = std::move(Pending);
    Pending = TAptAirport{};
    HasPending = false;
    have = true;
  }
  std::string_view line;
  while (Lines.Next(line)) {
    int code = 0;
    // Lines for which DatRowCode gives no code are skipped.
    if (!DatRowCode(Lines, line, code)) continue;
    if (code == kEnd) {
      Finished = true;
      if (have) FinishAirport(airport);
      return have;
    }
    if (code == kLandAirport || code == kSeaplaneBase || code == kHeliport) {
      if (!have) {
        ReadHeaderRow(line, code, airport);
        have = true;
        continue;
      }
      // The current airport is finished before the next header is read into Pending, so its datum
      // rows are not carried over.
      FinishAirport(airport);
      ReadHeaderRow(line, code, Pending);
      HasPending = true;
      return true;
    }
    // Only a header may come first; any other row before it fails.
    if (!have) {
      Lines.Fail("row " + std::to_string(code) + " stands before the first airport header (row 1, 16 or 17)");
    }
    ReadRow(line, code, airport);
  }
  // Reaching the end of the lines without row 99 fails, even when an airport has been read.
  Lines.Fail("the file ends without its closing line \"99\" (it may be cut short)");
}

void TAptDatReader::FinishAirport(TAptAirport& airport) {
  // Both datum keys are needed; a lone latitude or longitude is dropped. Resetting both keeps one
  // airport's datum from reaching the next.
  if (DatumLatitude && DatumLongitude) airport.Datum = TGeoPoint{*DatumLatitude, *DatumLongitude};
  DatumLatitude.reset();
  DatumLongitude.reset();
}

void TAptDatReader::ReadHeaderRow(std::string_view line, int code, TAptAirport& airport) const {
  const char* what = code == kLandAirport    ? "airport header (row 1)"
                     : code == kSeaplaneBase ? "seaplane base header (row 16)"
                                             : "heliport header (row 17)";
  const TDatRow row(Lines, line, kHeaderFields, what);
  // Fields 0 to 4 (code, elevation, two flags, identifier) are required, and the name at 5 is
  // optional. The elevation is checked as a number but not kept.
  row.Require(kHeaderFields - 1, "row code, elevation, two flags, identifier and name");
  row.Number(1, "the elevation in feet");
  // The airport is reset only after the row checks pass, clearing everything the earlier airport
  // left in it.
  airport = TAptAirport{};
  airport.Kind = code == kLandAirport    ? TAptAirportKind::Land
                 : code == kSeaplaneBase ? TAptAirportKind::SeaplaneBase
                                         : TAptAirportKind::Heliport;
  airport.ICAO.assign(row.Text(4));
  if (row.Count() > 5) airport.Name.assign(row.Text(5));
  airport.Line = Lines.LineNumber();
}

void TAptDatReader::ReadRow(std::string_view line, int code, TAptAirport& airport) {
  switch (code) {
    case kLandRunway:
      ReadLandRunway(line, airport);
      break;
    case kWaterRunway:
      ReadWaterRunway(line, airport);
      break;
    case kHelipad:
      ReadHelipad(line, airport);
      break;
    case kOldRunway:
      ReadOldRunway(line, airport);
      break;
    case kTower:
      ReadTower(line, airport);
      break;
    case kMetadata:
      ReadMetadata(line, airport);
      break;
    default:
      break;  // taxiways, lights, frequencies, signs and the rest: nothing the console shows
  }
}

void TAptDatReader::ReadLandRunway(std::string_view line, TAptAirport& airport) {
  const TDatRow row(Lines, line, kLandRunwayFields, "land runway (row 100)");
  row.Require(kLandRunwayFields,
              "width, surface, shoulder, smoothness, lights and signs, then for each end "
              "its designator, position, displaced threshold, overrun, markings and lights");
  TAptRunway runway;
  runway.Kind = TAptRunwayKind::Land;
  // Each end starts at index 8 or 17 with its designator, then latitude and longitude; the other
  // fields are not read.
  runway.WidthM = row.Measure(1, "the width in metres");
  runway.Ends[0].Designator.assign(row.Text(8));
  runway.Ends[0].Position = {row.Latitude(9, "the first end's latitude"),
                             row.Longitude(10, "the first end's longitude")};
  runway.Ends[1].Designator.assign(row.Text(17));
  runway.Ends[1].Position = {row.Latitude(18, "the second end's latitude"),
                             row.Longitude(19, "the second end's longitude")};
  // Length and heading come from the two ends, the heading from the first end towards the second.
  runway.LengthM = RunwayDistanceM(runway.Ends[0].Position, runway.Ends[1].Position);
  runway.HeadingDeg = RunwayBearingDeg(runway.Ends[0].Position, runway.Ends[1].Position);
  runway.Line = Lines.LineNumber();
  airport.Runways.push_back(std::move(runway));
}

void TAptDatReader::ReadWaterRunway(std::string_view line, TAptAirport& airport) {
  const TDatRow row(Lines, line, kWaterRunwayFields, "water runway (row 101)");
  row.Require(kWaterRunwayFields, "width, buoys, then for each end its designator and position");
  TAptRunway runway;
  runway.Kind = TAptRunwayKind::Water;
  runway.WidthM = row.Measure(1, "the width in metres");
  // Here each end takes three fields, starting at 3 and 6.
  runway.Ends[0].Designator.assign(row.Text(3));
  runway.Ends[0].Position = {row.Latitude(4, "the first end's latitude"),
                             row.Longitude(5, "the first end's longitude")};
  runway.Ends[1].Designator.assign(row.Text(6));
  runway.Ends[1].Position = {row.Latitude(7, "the second end's latitude"),
                             row.Longitude(8, "the second end's longitude")};
  runway.LengthM = RunwayDistanceM(runway.Ends[0].Position, runway.Ends[1].Position);
  runway.HeadingDeg = RunwayBearingDeg(runway.Ends[0].Position, runway.Ends[1].Position);
  runway.Line = Lines.LineNumber();
  airport.Runways.push_back(std::move(runway));
}

void TAptDatReader::ReadHelipad(std::string_view line, TAptAirport& airport) {
  const TDatRow row(Lines, line, kHelipadFields, "helipad (row 102)");
  row.Require(kHelipadFields,
              "designator, position, orientation, length, width, surface, markings, shoulder, "
              "smoothness and lights");
  TAptRunway helipad;
  helipad.Kind = TAptRunwayKind::Helipad;
  helipad.EndCount = 1;
  helipad.Ends[0].Designator.assign(row.Text(1));
  helipad.Ends[0].Position = {row.Latitude(2, "the latitude"), row.Longitude(3, "the longitude")};
  // A helipad keeps its given orientation, length and width instead of values derived from ends;
  // the orientation is not brought into [0, 360).
  helipad.HeadingDeg = row.Number(4, "the true orientation in degrees");
  helipad.LengthM = row.Measure(5, "the length in metres");
  helipad.WidthM = row.Measure(6, "the width in metres");
  helipad.Line = Lines.LineNumber();
  airport.Runways.push_back(std::move(helipad));
}

void TAptDatReader::ReadOldRunway(std::string_view line, TAptAirport& airport) {
  const TDatRow row(Lines, line, kOldRunwayFields, "runway or taxiway (row 10)");
  row.Require(kOldRunwayFields,
              "centre position, number, heading, length, displaced thresholds, stopways, width, "
              "lights, surface, shoulder, markings, smoothness and signs");
  const std::string_view number = row.Text(3);
  // Taxiways are skipped before any other field is checked.
  if (number == "xxx") return;  // a taxiway
  const TGeoPoint centre{row.Latitude(1, "the latitude of the centre"),
                         row.Longitude(2, "the longitude of the centre")};
  const double heading = row.Number(4, "the true heading in degrees");
  // Row 10 measures in feet; both values are converted to metres.
  const double lengthM = row.Measure(5, "the length in feet") * kMetresPerFoot;
  const double widthM = row.Measure(8, "the width in feet") * kMetresPerFoot;

  TAptRunway runway;
  runway.WidthM = widthM;
  runway.LengthM = lengthM;
  // The double fmod brings any heading into [0, 360): -10 stays -10 after the first, then becomes
  // 350.
  runway.HeadingDeg = std::fmod(std::fmod(heading, 360.0) + 360.0, 360.0);
  runway.Line = Lines.LineNumber();
  // A number starting with H is a helipad at the centre; a trailing x is dropped, so H1x becomes
  // H1.
  if (number.size() >= 2 && number.front() == 'H') {
    runway.Kind = TAptRunwayKind::Helipad;
    runway.EndCount = 1;
    runway.Ends[0].Designator.assign(number.back() == 'x' ? number.substr(0, number.size() - 1) : number);
    runway.Ends[0].Position = centre;
    airport.Runways.push_back(std::move(runway));
    return;
  }
  // Otherwise the number must be two digits and a letter or x, from 01 to 36; value stays 0 for a
  // malformed one so the test below rejects it.
  const bool wellFormed = number.size() == 3 && IsDigit(number[0]) && IsDigit(number[1]) &&
                          ((number[2] >= 'A' && number[2] <= 'Z') || number[2] == 'x');
  const int value = wellFormed ? (number[0] - '0') * 10 + (number[1] - '0') : 0;
  if (!wellFormed || value < 1 || value > 36) {
    row.Fail(3, "the runway number", "such as 08x, 26L, xxx for a taxiway or H1x for a helipad");
  }
  const char suffix = number[2] == 'x' ? 0 : number[2];
  runway.Kind = TAptRunwayKind::Land;
  // The first end is named by the number itself, as 08 or 26L.
  runway.Ends[0].Designator.assign(number.substr(0, suffix == 0 ? 2 : 3));
  runway.Ends[1].Designator = OppositeDesignator(value, suffix);
  // The first end lies half the length behind the centre and the second half the length ahead
  // along the heading. Example: 08x, heading 80, 2000 ft gives 609.6 m, so 08 lies 304.8 m from
  // the centre towards 260 and 26 lies 304.8 m towards 80.
  runway.Ends[0].Position = RunwayOffset(centre, runway.HeadingDeg + 180.0, lengthM / 2.0);
  runway.Ends[1].Position = RunwayOffset(centre, runway.HeadingDeg, lengthM / 2.0);
  airport.Runways.push_back(std::move(runway));
}

void TAptDatReader::ReadTower(std::string_view line, TAptAirport& airport) {
  const TDatRow row(Lines, line, kTowerFields, "tower viewpoint (row 14)");
  row.Require(kTowerFields, "position, height, a flag and a name");
  // A later row 14 replaces an earlier one.
  airport.Tower = TGeoPoint{row.Latitude(1, "the latitude"), row.Longitude(2, "the longitude")};
}

void TAptDatReader::ReadMetadata(std::string_view line, TAptAirport&) {
  const TDatRow row(Lines, line, 3, "airport metadata (row 1302)");
  // The key at 1 is required, its value at 2 optional. Keys other than datum_lat and datum_lon are
  // ignored, and the datum values wait in the reader until FinishAirport.
  row.Require(2, "a key and its value");
  const std::string_view key = row.Text(1);
  if (row.Count() < 3) return;  // a key without a value
  if (key == "datum_lat") DatumLatitude = row.Latitude(2, "the datum's latitude");
  if (key == "datum_lon") DatumLongitude = row.Longitude(2, "the datum's longitude");
}

}  // namespace corvandel
