/*
 * Reads an airport file, a navaid file and a fix file, chooses airports by the options, and writes
 * them as an XML airport file for the Corvandel radar console. TImportRun carries one run's state.
 * Run checks the output folder, reads and selects the airports, reads navaids and fixes, then
 * picks the navaids near the chosen airports. It writes to a side file and renames that file over
 * the target. Fixes are sorted into one-degree cells after reading, so FixesOf scans only the
 * cells near an airport. ResolveImportSources turns the options into file paths, and RunImport
 * turns reader and writer errors into TImportError.
 */
#include "corvandel-import/TImporter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "navdata/CoordinateText.h"
#include "navdata/EarthGeometry.h"
#include "navdata/TAptDatReader.h"
#include "navdata/TFixDatReader.h"
#include "navdata/TNavDatReader.h"
#include "xml/TXMLWriter.h"

namespace corvandel {

namespace fs = std::filesystem;

// The base versions do nothing; RunImport uses a plain TImportProgress when it is given no
// progress object.
void TImportProgress::Reading(const std::string&, std::int64_t) {}
void TImportProgress::Writing(std::size_t, std::size_t) {}

namespace {

// The four groups of the airport file, and the two groups inside an airport.
constexpr const char* kAirportGroup = "AIRPORTS";
constexpr const char* kVORGroup = "VORS";
constexpr const char* kDMEGroup = "DMES";
constexpr const char* kNDBGroup = "NDBS";
constexpr const char* kFixGroup = "FIX";
constexpr const char* kRunwayGroup = "RUNWAY";

// Width of the header comment's text; the comment's own margin of five columns comes on top.
constexpr std::size_t kCommentColumns = 95;

// A position as the console reads it back from the text written for it.
struct TWrittenPosition {
  std::string Latitude;   // "N49 29.92"
  std::string Longitude;  // "E011 04.65"
  TGeoPoint Read;         // what the console makes of the texts
};

// The position is formatted as file text and parsed back, so later comparisons use the rounded
// values the console sees rather than the exact source values.
TWrittenPosition WrittenPosition(const TGeoPoint& point) {
  TWrittenPosition written;
  written.Latitude = FormatFileCoordinate(true, point.LatitudeDeg);
  written.Longitude = FormatFileCoordinate(false, point.LongitudeDeg);
  written.Read = {ParseCoordinate(written.Latitude), ParseCoordinate(written.Longitude)};
  return written;
}

struct TRunwayEndOut {
  std::string Designator;
  std::string Latitude;  // decimal degrees, six places
  std::string Longitude;
  std::string LengthFt;
  std::string WidthFt;
  std::string DirectionDeg;  // true, 1 to 360
};

struct TAirportRecord {
  std::string ICAO;
  TAptAirportKind Kind = TAptAirportKind::Land;
  TGeoPoint Position;  // as read from apt.dat
  TWrittenPosition Written;
  std::vector<TRunwayEndOut> Ends;
};

struct TPointRecord {
  std::string Name;
  TGeoPoint Position;
  TWrittenPosition Written;
};

// Prints six decimals; for example -0.0000001 prints as "-0.000000" and is returned as "0.000000".
std::string Decimal(double degrees) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6f", degrees);
  // "-0.000000" reads as 0 but looks odd.
  if (std::string_view(buffer) == "-0.000000") return "0.000000";
  return buffer;
}

// std::lround rounds halves away from zero, so a length exactly halfway between two whole feet
// goes up.
std::string Feet(double metres) {
  return std::to_string(std::lround(metres / kMetresPerFoot));
}

// A true bearing rounded to whole degrees, 1 to 360 (north is 360, as runway numbers have it).
std::string WholeDegrees(double bearing) {
  // For example 359.6 rounds to 360, and 360 % 360 is 0, which becomes 360. A bearing of -10 gives
  // -10 % 360 = -10, which becomes 350.
  long degrees = std::lround(bearing) % 360;
  if (degrees <= 0) degrees += 360;
  return std::to_string(degrees);
}

// Identifiers the file cannot hold as they are; inside an airport element the groups FIX and
// RUNWAY hold content, so an airport of either name would be ended early by the reader, and so
// would one named as its own group.
bool IsWritableAirportCode(std::string_view code) {
  // Besides the group names, the code must also be a valid element name as TXMLWriter judges it.
  return TXMLWriter::IsElementName(code) && code != kAirportGroup && code != kFixGroup &&
         code != kRunwayGroup;
}

// Only ASCII a to z change; every other byte is kept as it is.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Breaks text into lines of at most kCommentColumns at blanks (a longer word stands alone), each
// line after the first indented by indent.
std::string Wrapped(std::string_view text, std::string_view indent) {
  // column counts the characters on the current output line. The first line has no indent, runs of
  // blanks collapse to one, and blanks at either end are dropped.
  std::string out;
  std::size_t column = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    while (start < text.size() && text[start] == ' ')
      ++start;
    if (start >= text.size()) break;
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    // For example, at column 90 a word of 5 needs 90 + 1 + 5 = 96 > 95, so it starts a new line at
    // column 4. A word that is too long for any line is still written whole after the break.
    if (column > 0 && column + 1 + word.size() > kCommentColumns) {
      out += '\n';
      out += indent;
      column = indent.size();
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    start = end;
  }
  return out;
}

// The sources as read, for the header comment.
struct TSourceHeaders {
  TDatHeader Apt;
  TDatHeader Nav;
  TDatHeader Fix;
};

// Holds one import run. The referenced options, sources and progress must outlive it; RunImport
// builds and runs it within one scope.
class TImportRun {
 public:
  TImportRun(const TImportOptions& options, const TImportSources& sources, TImportProgress& progress)
      : Options(options), Sources(sources), Progress(progress) {}

  TImportReport Run();

 private:
  void ReadAirports();
  void ReadNavaids();
  void ReadFixes();
  std::vector<const TAirportRecord*> SelectAirports() const;
  const TAirportRecord& FindRequested(const std::string& code) const;
  void SelectNavaids(const std::vector<const TAirportRecord*>& airports);
  void FixesOf(const TAirportRecord& airport, std::vector<const TPointRecord*>& fixes) const;
  std::string HeaderComment() const;
  void Write(const std::vector<const TAirportRecord*>& airports, std::ostream& out);

  const TImportOptions& Options;
  const TImportSources& Sources;
  TImportProgress& Progress;
  TImportReport Report;
  TSourceHeaders Headers;

  std::vector<TAirportRecord> Airports;
  // Holds indices into Airports rather than pointers, because Airports grows while it is read.
  // Pointers are taken only in SelectAirports, after reading has ended.
  std::unordered_map<std::string, std::size_t> AirportIndex;
  // Airports read but not kept, for a clear message when one is asked for.
  std::unordered_map<std::string, std::string> LeftOut;

  // Index 0, 1 and 2 match the VORS, DMES and NDBS groups and the report counts in Write.
  std::array<std::vector<TPointRecord>, 3> Navaids;  // VOR, DME, NDB in file order
  // Points into Navaids, which is not changed after ReadNavaids, so these pointers stay valid.
  std::array<std::vector<const TPointRecord*>, 3> ChosenNavaids;

  std::vector<TPointRecord> Fixes;
  // The fixes by one-degree cell: FixCellStart[cell] .. FixCellStart[cell + 1] in FixOrder, and
  // their positions in the same order, so that a search runs through adjacent memory.
  std::vector<std::uint32_t> FixOrder;
  std::vector<TGeoPoint> FixOrderPositions;
  // Has one entry more than there are cells, so that cell c always has an end at FixCellStart[c +
  // 1].
  std::vector<std::uint32_t> FixCellStart;
};

// The latitude 90 itself floors to row 180, which is why there are 181 rows rather than 180.
constexpr int kLatitudeCells = 181;  // -90 to 90
constexpr int kLongitudeCells = 360;

int LatitudeCell(double latitude) {
  // Out-of-range latitudes are clamped into the end rows; for example 90.0 goes to row 180.
  return std::clamp(static_cast<int>(std::floor(latitude)) + 90, 0, kLatitudeCells - 1);
}

int LongitudeCell(double longitude) {
  const int cell = static_cast<int>(std::floor(longitude)) + 180;
  // Wraps around, so 180.0 gives cell 360, which becomes 0, and -181.0 gives -1, which becomes
  // 359.
  return ((cell % kLongitudeCells) + kLongitudeCells) % kLongitudeCells;
}

TImportReport TImportRun::Run() {
  // A folder that cannot take the file is known before the long reading starts.
  const fs::path output(Options.Output);
  std::error_code error;
  // The error_code overload returns false instead of throwing when the check itself fails.
  if (fs::is_directory(output, error))
    throw TImportError(Options.Output + " is a folder; name the file to write");
  // A bare name such as "Airport.xml" has no parent path, so the current folder is checked.
  const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error)) {
    throw TImportError("cannot write " + Options.Output + ": there is no folder " + folder.string());
  }

  ReadAirports();
  // Airports are selected before navaids and fixes are read, so an unknown or left-out code fails
  // before the longer reads. SelectNavaids comes last because it needs the chosen airports.
  const std::vector<const TAirportRecord*> chosen = SelectAirports();
  ReadNavaids();
  ReadFixes();
  SelectNavaids(chosen);

  // Written beside the target and renamed over it, so that the target is either the old file or the
  // whole new one.
  std::random_device random;
  char suffix[24];
  // Eight hex digits from random_device, for example ".part1a2b3c4d", so two runs aimed at one
  // target seldom share a side file.
  std::snprintf(suffix, sizeof suffix, ".part%08x", static_cast<unsigned>(random()));
  fs::path partial = output;
  partial += suffix;
  try {
    {
      // Binary mode writes the bytes unchanged, with no newline translation.
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      if (!out)
        throw TImportError("cannot create " + partial.string() + ": " +
                           std::generic_category().message(errno));
      Write(chosen, out);
      // Closing flushes the last buffered output, so a failure of that final write only shows in
      // the check after close.
      out.close();
      if (!out) throw TImportError("cannot write " + partial.string() + " (is the disk full?)");
    }
    // std::filesystem::rename replaces an existing regular file at the target.
    fs::rename(partial, output);
  } catch (const fs::filesystem_error& failure) {
    // The error_code overload keeps a failed clean-up from hiding the error that is rethrown.
    fs::remove(partial, error);
    throw TImportError("cannot put the new file in place of " + Options.Output + ": " +
                       failure.code().message());
  } catch (...) {
    fs::remove(partial, error);
    throw;
  }
  Report.Output = Options.Output;
  // If the size cannot be read, this overload yields static_cast<std::uintmax_t>(-1) instead of
  // throwing.
  Report.Bytes = fs::file_size(output, error);
  return Report;
}

void TImportRun::ReadAirports() {
  std::unique_ptr<TDatLineReader> lines = TDatLineReader::OpenFile(Sources.AptPath, Sources.AptPath);
  TAptDatReader reader(*lines);
  Headers.Apt = reader.Header();
  TAptAirport airport;
  // Progress is reported once before the first airport, after each airport and once at the end.
  Progress.Reading(Sources.AptPath, lines->LineNumber());
  while (reader.Next(airport)) {
    Progress.Reading(Sources.AptPath, lines->LineNumber());
    // Land airports are always wanted; seaplane bases and heliports are wanted only when their
    // option is set.
    const bool wanted = airport.Kind == TAptAirportKind::Land ||
                        (airport.Kind == TAptAirportKind::SeaplaneBase && Options.SeaplaneBases) ||
                        (airport.Kind == TAptAirportKind::Heliport && Options.Heliports);
    if (!wanted) {
      // emplace keeps an existing entry, so for a code met more than once the first reason
      // recorded stands.
      LeftOut.emplace(airport.ICAO, airport.Kind == TAptAirportKind::SeaplaneBase
                                        ? " is a seaplane base; add --seaplane-bases"
                                        : " is a heliport; add --heliports");
      continue;
    }
    if (!IsWritableAirportCode(airport.ICAO)) {
      ++Report.UnwritableNames;
      LeftOut.emplace(airport.ICAO,
                      " cannot be written: the airport file cannot hold that name as an element");
      continue;
    }
    const std::optional<TGeoPoint> position = AirportReferencePoint(airport);
    if (!position) {
      ++Report.AirportsWithoutPosition;
      LeftOut.emplace(airport.ICAO, " has no runway, helipad, datum or tower to place it by");
      continue;
    }
    // The first kept airport with a code wins. Later ones are counted only if they passed every
    // filter above.
    if (AirportIndex.count(airport.ICAO) != 0) {
      ++Report.DuplicateAirports;
      continue;
    }
    TAirportRecord record;
    record.ICAO = airport.ICAO;
    record.Kind = airport.Kind;
    record.Position = *position;
    record.Written = WrittenPosition(*position);
    for (const TAptRunway& runway : airport.Runways) {
      const bool kept = runway.Kind == TAptRunwayKind::Land ||
                        (runway.Kind == TAptRunwayKind::Water && Options.SeaplaneBases) ||
                        (runway.Kind == TAptRunwayKind::Helipad && Options.Heliports);
      if (!kept) continue;
      // With two ends, each end's direction is the bearing to the opposite end, Ends[1 - i]. A
      // single end uses the runway's heading.
      for (int i = 0; i < runway.EndCount; ++i) {
        const TAptRunwayEnd& end = runway.Ends[static_cast<std::size_t>(i)];
        if (!TXMLWriter::IsElementName(end.Designator)) {
          ++Report.UnwritableNames;
          continue;
        }
        TRunwayEndOut out;
        out.Designator = end.Designator;
        out.Latitude = Decimal(end.Position.LatitudeDeg);
        out.Longitude = Decimal(end.Position.LongitudeDeg);
        out.LengthFt = Feet(runway.LengthM);
        out.WidthFt = Feet(runway.WidthM);
        out.DirectionDeg =
            WholeDegrees(runway.EndCount == 1 ? runway.HeadingDeg
                                              : RunwayBearingDeg(end.Position, runway.Ends[1 - i].Position));
        record.Ends.push_back(std::move(out));
      }
    }
    // The index is taken before push_back, so it is the position the new record gets.
    AirportIndex.emplace(record.ICAO, Airports.size());
    Airports.push_back(std::move(record));
  }
  Progress.Reading(Sources.AptPath, lines->LineNumber());
}

const TAirportRecord& TImportRun::FindRequested(const std::string& code) const {
  // The code is tried as given, then upper-cased; "eddn" tries "eddn" and then "EDDN". For each
  // key a kept airport is looked for first, then a recorded reason it was left out.
  for (const std::string& key : {code, Upper(code)}) {
    const auto found = AirportIndex.find(key);
    if (found != AirportIndex.end()) return Airports[found->second];
    const auto other = LeftOut.find(key);
    if (other != LeftOut.end()) throw TImportError(key + other->second);
  }
  // The message names the code as the user wrote it.
  throw TImportError("there is no airport " + code + " in " + Sources.AptPath);
}

// Takes the union of the whole world, the named codes and the circles. Any unknown or left-out
// code or circle centre throws.
std::vector<const TAirportRecord*> TImportRun::SelectAirports() const {
  std::vector<const TAirportRecord*> chosen;
  if (Options.World) {
    for (const TAirportRecord& airport : Airports)
      chosen.push_back(&airport);
  }
  for (const std::string& code : Options.Codes)
    chosen.push_back(&FindRequested(code));
  for (const TImportCircle& circle : Options.Circles) {
    // An explicit point takes precedence over the centre airport, whose position from apt.dat is
    // used otherwise.
    const TGeoPoint centre = circle.Point ? *circle.Point : FindRequested(circle.Airport).Position;
    for (const TAirportRecord& airport : Airports) {
      // The radius is inclusive: an airport at exactly RadiusNm is chosen.
      if (DistanceNm(centre, airport.Position) <= circle.RadiusNm) chosen.push_back(&airport);
    }
  }
  // Each ICAO has one record, so sorting by ICAO puts repeated pointers next to each other, and
  // std::unique can then drop them by pointer.
  std::sort(chosen.begin(), chosen.end(),
            [](const TAirportRecord* a, const TAirportRecord* b) { return a->ICAO < b->ICAO; });
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  // An empty selection stops the run before navaids and fixes are read and before any file is
  // written.
  if (chosen.empty()) throw TImportError("no airport lies within the selection; nothing was written");
  return chosen;
}

void TImportRun::ReadNavaids() {
  std::unique_ptr<TDatLineReader> lines = TDatLineReader::OpenFile(Sources.NavPath, Sources.NavPath);
  TNavDatReader reader(*lines);
  Headers.Nav = reader.Header();
  TNavaid navaid;
  Progress.Reading(Sources.NavPath, lines->LineNumber());
  while (reader.Next(navaid)) {
    Progress.Reading(Sources.NavPath, lines->LineNumber());
    if (!TXMLWriter::IsElementName(navaid.Ident)) {
      ++Report.UnwritableNames;
      continue;
    }
    // Anything that is neither VOR nor DME goes to the NDB group.
    const std::size_t group = navaid.Kind == TNavaidKind::VOR ? 0 : navaid.Kind == TNavaidKind::DME ? 1 : 2;
    // The written texts are made here because SelectNavaids compares the read-back positions of
    // every navaid.
    Navaids[group].push_back({navaid.Ident, navaid.Position, WrittenPosition(navaid.Position)});
  }
  Progress.Reading(Sources.NavPath, lines->LineNumber());
}

void TImportRun::ReadFixes() {
  std::unique_ptr<TDatLineReader> lines = TDatLineReader::OpenFile(Sources.FixPath, Sources.FixPath);
  TFixDatReader reader(*lines);
  Headers.Fix = reader.Header();
  TFix fix;
  // Only a capacity hint of 131072 entries; more fixes still fit.
  Fixes.reserve(1 << 17);
  Progress.Reading(Sources.FixPath, lines->LineNumber());
  while (reader.Next(fix)) {
    // Reports only when the low twelve bits of the line number are zero, that is once every 4096
    // lines, to keep progress cheap on large files.
    if ((lines->LineNumber() & 0xFFF) == 0) Progress.Reading(Sources.FixPath, lines->LineNumber());
    if (!TXMLWriter::IsElementName(fix.Ident)) {
      ++Report.UnwritableNames;
      continue;
    }
    // Positions are formatted when a fix is written: most are never.
    Fixes.push_back({fix.Ident, fix.Position, {}});
  }
  Progress.Reading(Sources.FixPath, lines->LineNumber());

  // Counting sort by cell.
  FixCellStart.assign(kLatitudeCells * kLongitudeCells + 1, 0);
  // Each count goes to entry cell + 1, and the prefix sum below turns the counts into start
  // offsets. For example, counts 2 and 3 in the first two cells give starts 0, 2 and 5.
  std::vector<std::uint32_t> cells(Fixes.size());
  for (std::size_t i = 0; i < Fixes.size(); ++i) {
    const TGeoPoint& p = Fixes[i].Position;
    cells[i] = static_cast<std::uint32_t>(LatitudeCell(p.LatitudeDeg) * kLongitudeCells +
                                          LongitudeCell(p.LongitudeDeg));
    ++FixCellStart[cells[i] + 1];
  }
  for (std::size_t c = 1; c < FixCellStart.size(); ++c)
    FixCellStart[c] += FixCellStart[c - 1];
  FixOrder.resize(Fixes.size());
  FixOrderPositions.resize(Fixes.size());
  // next begins at each cell's start. Fixes are placed in file order, so within a cell they keep
  // their order in the file.
  std::vector<std::uint32_t> next(FixCellStart.begin(), FixCellStart.end() - 1);
  for (std::size_t i = 0; i < Fixes.size(); ++i) {
    const std::uint32_t slot = next[cells[i]]++;
    FixOrder[slot] = static_cast<std::uint32_t>(i);
    FixOrderPositions[slot] = Fixes[i].Position;
  }
}

void TImportRun::SelectNavaids(const std::vector<const TAirportRecord*>& airports) {
  // The console keeps a beacon for an airport when both lie strictly within one degree of latitude
  // and of longitude of each other, compared as read back from the file's texts, without wrapping
  // at the date line. Airports by whole-degree cell of what the console reads.
  std::unordered_map<std::int64_t, std::vector<const TAirportRecord*>> cells;
  // The longitude floor lies between -181 and 180, so multiplying the latitude floor by 100000
  // keeps the keys apart; for example 49.5, 11.1 gives 4900011.
  const auto key = [](double latitude, double longitude) {
    return static_cast<std::int64_t>(std::floor(latitude)) * 100000 +
           static_cast<std::int64_t>(std::floor(longitude));
  };
  for (const TAirportRecord* airport : airports)
    cells[key(airport->Written.Read.LatitudeDeg, airport->Written.Read.LongitudeDeg)].push_back(airport);
  for (std::size_t group = 0; group < Navaids.size(); ++group) {
    for (const TPointRecord& navaid : Navaids[group]) {
      const TGeoPoint& p = navaid.Written.Read;
      bool near = false;
      // An airport within one degree of the navaid has its floored cell in the navaid's cell or in
      // one of the eight around it, so only those nine keys are looked up.
      for (int dLat = -1; dLat <= 1 && !near; ++dLat) {
        for (int dLon = -1; dLon <= 1 && !near; ++dLon) {
          const auto found = cells.find(key(p.LatitudeDeg + dLat, p.LongitudeDeg + dLon));
          if (found == cells.end()) continue;
          for (const TAirportRecord* airport : found->second) {
            const TGeoPoint& a = airport->Written.Read;
            // The bounds are strict, so a navaid exactly one degree from an airport is not kept.
            if (a.LatitudeDeg - 1 < p.LatitudeDeg && p.LatitudeDeg < a.LatitudeDeg + 1 &&
                a.LongitudeDeg - 1 < p.LongitudeDeg && p.LongitudeDeg < a.LongitudeDeg + 1) {
              near = true;
              break;
            }
          }
        }
      }
      // A navaid near several airports is kept once, and each group keeps its file order.
      if (near) ChosenNavaids[group].push_back(&navaid);
    }
  }
}

// Collects the fixes within FixRadiusNm of the airport's apt.dat position, keeps up to FixLimit of
// the nearest distinct ones, and returns them sorted by name. The fix cell index must already be
// built.
void TImportRun::FixesOf(const TAirportRecord& airport, std::vector<const TPointRecord*>& fixes) const {
  fixes.clear();
  // A limit of zero or an empty fix list gives no fixes and skips the scan.
  if (Options.FixLimit == 0 || Fixes.empty()) return;
  const double radius = Options.FixRadiusNm;
  const TGeoPoint& centre = airport.Position;
  // Cells that can hold a point within the radius: 60 NM to a degree of latitude, and of longitude
  // 60 NM times the cosine of the latitude farthest from the equator within reach.
  const double spanLat = radius / 60.0 + 1e-9;
  const int firstRow = LatitudeCell(centre.LatitudeDeg - spanLat);
  const int lastRow = LatitudeCell(centre.LatitudeDeg + spanLat);
  const double farthest = std::fabs(centre.LatitudeDeg) + spanLat;
  int firstColumn = 0;
  int columns = kLongitudeCells;
  double spanLon = 360.0;
  // Near a pole the longitude span grows without bound, so every column of the rows is scanned.
  if (farthest < 89.0) {
    spanLon = spanLat / std::cos(farthest * std::numbers::pi / 180.0);
    if (spanLon < 179.0) {
      // For example, a centre at 49.5, 11.1 with 15 NM gives farthest = 49.75 and spanLon ≈ 0.387.
      // That makes firstColumn 190 and columns 2, the cells for longitudes 10 and 11.
      firstColumn = static_cast<int>(std::floor(centre.LongitudeDeg - spanLon)) + 180;
      columns = std::min(kLongitudeCells,
                         static_cast<int>(std::floor(centre.LongitudeDeg + spanLon)) + 180 - firstColumn + 1);
    }
  }
  std::vector<std::pair<double, const TPointRecord*>> found;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int k = 0; k < columns; ++k) {
      // Wraps the columns across the date line; a firstColumn of -1 is column 359.
      const int column = ((firstColumn + k) % kLongitudeCells + kLongitudeCells) % kLongitudeCells;
      const std::size_t cell = static_cast<std::size_t>(row * kLongitudeCells + column);
      for (std::uint32_t i = FixCellStart[cell]; i < FixCellStart[cell + 1]; ++i) {
        const TGeoPoint& position = FixOrderPositions[i];
        // The same bounds point by point, before the exact distance.
        if (std::fabs(position.LatitudeDeg - centre.LatitudeDeg) > spanLat) continue;
        double east = std::fabs(position.LongitudeDeg - centre.LongitudeDeg);
        // Takes the shorter way around; 179.9 and -179.9 differ by 359.8, which becomes 0.2.
        if (east > 180.0) east = 360.0 - east;
        if (east > spanLon) continue;
        const double distance = DistanceNm(centre, position);
        // The radius is inclusive here, as for airports.
        if (distance <= radius) found.emplace_back(distance, &Fixes[FixOrder[i]]);
      }
    }
  }
  // The nearest first; equal distances by name and position, so that the choice is stable.
  const auto byName = [](const TPointRecord* a, const TPointRecord* b) {
    return std::tie(a->Name, a->Position.LatitudeDeg, a->Position.LongitudeDeg) <
           std::tie(b->Name, b->Position.LatitudeDeg, b->Position.LongitudeDeg);
  };
  std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return byName(a.second, b.second);
  });
  // Repeats are skipped before they count, so duplicates never use up places under FixLimit.
  for (const auto& [distance, fix] : found) {
    if (fixes.size() >= static_cast<std::size_t>(Options.FixLimit)) break;
    // The same intersection listed twice (same name and place) is written once.
    const bool twice = std::any_of(fixes.begin(), fixes.end(), [&](const TPointRecord* other) {
      return other->Name == fix->Name && other->Position.LatitudeDeg == fix->Position.LatitudeDeg &&
             other->Position.LongitudeDeg == fix->Position.LongitudeDeg;
    });
    if (!twice) fixes.push_back(fix);
  }
  // The file lists the chosen fixes by name, not by distance.
  std::sort(fixes.begin(), fixes.end(), byName);
}

// Builds the header text: what was made, from what, the selection and fix limits, the data cycles
// and each source's own header text. Each paragraph is wrapped by Wrapped.
std::string TImportRun::HeaderComment() const {
  std::string selection;
  const auto add = [&selection](const std::string& part) {
    if (!selection.empty()) selection += "; ";
    selection += part;
  };
  if (Options.World) add("every land airport");
  if (!Options.Codes.empty()) {
    std::string codes;
    for (const std::string& code : Options.Codes)
      codes += (codes.empty() ? "" : ", ") + code;
    add(codes);
  }
  for (const TImportCircle& circle : Options.Circles) {
    // Splits at the last colon; "EDDN:25" reads "within 25 NM of EDDN".
    const std::size_t colon = circle.Text.rfind(':');
    add("within " + circle.Text.substr(colon + 1) + " NM of " + circle.Text.substr(0, colon));
  }
  if (Options.SeaplaneBases) add("with seaplane bases and water runways");
  if (Options.Heliports) add("with heliports and helipads");
  char fixes[160];
  // %g drops trailing zeros, so 15 prints as "15" and 7.5 as "7.5".
  std::snprintf(fixes, sizeof fixes, "within %g NM of each airport, at most %d", Options.FixRadiusNm,
                Options.FixLimit);

  // Each paragraph on lines of its own, its further lines indented.
  const std::string indent(4, ' ');
  const auto cycle = [](const TDatHeader& header) {
    // An empty data cycle reads as "unknown".
    return header.DataCycle.empty() ? "unknown" : header.DataCycle;
  };
  const std::string paragraphs[] = {
      "Airport file for the Corvandel radar console: airports with their intersections and runways, then "
      "VORs, DMEs "
      "and NDBs.",
      "Made by corvandel-import from " + Sources.Origin + ": " + Sources.AptLabel + ", " + Sources.NavLabel +
          ", " + Sources.FixLabel + ".",
      "Airports: " + selection + ". Intersections: " + fixes + ".",
      "Data cycle " + cycle(Headers.Apt) + " (apt.dat), " + cycle(Headers.Nav) + " (nav.dat), " +
          cycle(Headers.Fix) + " (fix.dat).",
      "The data keeps the copyright and licence of its source; keep this notice with the file. The source "
      "files say:",
      "apt.dat: " + Headers.Apt.Text,
      "nav.dat: " + Headers.Nav.Text,
      "fix.dat: " + Headers.Fix.Text,
  };
  std::string text;
  for (const std::string& paragraph : paragraphs) {
    // Paragraphs are separated by a single newline, with no blank line.
    if (!text.empty()) text += '\n';
    text += Wrapped(paragraph, indent);
  }
  return text;
}

// Writes the declaration and header comment, then the airport group, then the VOR, DME and NDB
// groups. The report's counts are filled in as it goes.
void TImportRun::Write(const std::vector<const TAirportRecord*>& airports, std::ostream& out) {
  TXMLWriter writer(out);
  writer.Declaration();
  writer.Comment(HeaderComment());
  writer.Open(kAirportGroup);
  std::vector<const TPointRecord*> fixes;
  std::vector<TWrittenPosition> fixPositions;
  for (std::size_t n = 0; n < airports.size(); ++n) {
    const TAirportRecord& airport = *airports[n];
    FixesOf(airport, fixes);
    const std::initializer_list<TXMLAttribute> position = {{"LAT", airport.Written.Latitude},
                                                           {"LON", airport.Written.Longitude}};
    // An airport with neither fixes nor runway ends becomes an empty element that carries only its
    // position.
    if (fixes.empty() && airport.Ends.empty()) {
      writer.Empty(airport.ICAO, position);
    } else {
      writer.Open(airport.ICAO, position);
      if (!fixes.empty()) {
        writer.Open(kFixGroup);
        for (const TPointRecord* fix : fixes) {
          // Fix positions are formatted only here, for the fixes actually written.
          const TWrittenPosition written = WrittenPosition(fix->Position);
          writer.Empty(fix->Name, {{"LAT", written.Latitude}, {"LON", written.Longitude}});
        }
        writer.Close();
      }
      if (!airport.Ends.empty()) {
        writer.Open(kRunwayGroup);
        for (const TRunwayEndOut& end : airport.Ends) {
          writer.Empty(end.Designator, {{"LAT", end.Latitude},
                                        {"LON", end.Longitude},
                                        {"LENGTH", end.LengthFt},
                                        {"WIDTH", end.WidthFt},
                                        {"DIRECTION", end.DirectionDeg}});
        }
        writer.Close();
      }
      writer.Close();
    }
    ++Report.Airports;
    Report.RunwayEnds += airport.Ends.size();
    Report.Intersections += fixes.size();
    // Reports at the first airport and then once every 256.
    if ((n & 0xFF) == 0) Progress.Writing(n, airports.size());
  }
  // Closes the airport group, so the navaid groups follow it.
  writer.Close();
  Progress.Writing(airports.size(), airports.size());

  const char* groups[] = {kVORGroup, kDMEGroup, kNDBGroup};
  std::size_t* counts[] = {&Report.VORs, &Report.DMEs, &Report.NDBs};
  for (std::size_t group = 0; group < 3; ++group) {
    // Each group is opened even when it holds no navaid.
    writer.Open(groups[group]);
    for (const TPointRecord* navaid : ChosenNavaids[group])
      writer.Empty(navaid->Name, {{"LAT", navaid->Written.Latitude}, {"LON", navaid->Written.Longitude}});
    writer.Close();
    *counts[group] = ChosenNavaids[group].size();
  }
  // A failure that TXMLWriter::Finish reports is raised as a write error on the output.
  if (!writer.Finish()) throw TImportError("cannot write " + Options.Output + " (is the disk full?)");
}

// The first of the candidate files below folder that exists, each also tried with ".gz".
std::string FindFile(const fs::path& folder, const std::vector<const char*>& candidates, std::string& label) {
  std::error_code error;
  for (const char* candidate : candidates) {
    for (const char* ending : {"", ".gz"}) {
      const std::string relative = std::string(candidate) + ending;
      if (fs::is_regular_file(folder / relative, error)) {
        label = relative;
        return (folder / relative).string();
      }
    }
  }
  return {};
}

std::string Listed(const std::vector<const char*>& candidates) {
  std::string text;
  for (const char* candidate : candidates)
    text += (text.empty() ? "" : ", ") + std::string(candidate) + "[.gz]";
  return text;
}

}  // namespace

// The folder is searched unless all three files are named and no folder is given. An X-Plane
// folder takes precedence over a FlightGear folder, and with neither the Debian folder is used. A
// named file replaces whatever the folder would give.
TImportSources ResolveImportSources(const TImportOptions& options) {
  TImportSources sources;
  const bool allFiles = !options.AptFile.empty() && !options.NavFile.empty() && !options.FixFile.empty();
  std::error_code error;
  if (!options.XPlaneFolder.empty() || !options.FlightGearFolder.empty() || !allFiles) {
    const bool xplane = !options.XPlaneFolder.empty();
    const std::string folder = xplane                              ? options.XPlaneFolder
                               : !options.FlightGearFolder.empty() ? options.FlightGearFolder
                                                                   : kDebianFlightGearFolder;
    if (!fs::is_directory(folder, error)) {
      if (xplane) throw TImportError("there is no X-Plane folder " + folder);
      if (!options.FlightGearFolder.empty())
        throw TImportError("there is no FlightGear data folder " + folder);
      throw TImportError(
          std::string("there is no FlightGear data in ") + kDebianFlightGearFolder +
          " (Debian's flightgear-data-base); name a FlightGear data folder with --fgdata DIR, an "
          "X-Plane folder with --xplane DIR, or the three files with --apt, --nav and --fix");
    }
    sources.Origin = xplane ? "X-Plane data" : "FlightGear data";
    using TCandidates = std::vector<const char*>;
    const TCandidates apt =
        xplane ? TCandidates{"Custom Data/apt.dat", "Global Scenery/Global Airports/Earth nav data/apt.dat",
                             "Resources/default scenery/default apt dat/Earth nav data/apt.dat"}
               : TCandidates{"Airports/apt.dat"};
    const TCandidates nav =
        xplane ? TCandidates{"Custom Data/earth_nav.dat", "Resources/default data/earth_nav.dat"}
               : TCandidates{"Navaids/nav.dat"};
    const TCandidates fix =
        xplane ? TCandidates{"Custom Data/earth_fix.dat", "Resources/default data/earth_fix.dat"}
               : TCandidates{"Navaids/fix.dat"};
    const auto need = [&](const std::string& named, const TCandidates& candidates, std::string& path,
                          std::string& label) {
      // A file named on the command line is not searched for, so a folder that lacks it raises no
      // error.
      if (!named.empty()) return;
      path = FindFile(folder, candidates, label);
      if (path.empty()) throw TImportError("found none of " + Listed(candidates) + " in " + folder);
    };
    need(options.AptFile, apt, sources.AptPath, sources.AptLabel);
    need(options.NavFile, nav, sources.NavPath, sources.NavLabel);
    need(options.FixFile, fix, sources.FixPath, sources.FixLabel);
  } else {
    sources.Origin = "files named one by one";
  }
  const auto named = [](const std::string& file, std::string& path, std::string& label) {
    if (file.empty()) return;
    path = file;
    // The label is the file name alone, without its folder.
    label = fs::path(file).filename().string();
  };
  named(options.AptFile, sources.AptPath, sources.AptLabel);
  named(options.NavFile, sources.NavPath, sources.NavLabel);
  named(options.FixFile, sources.FixPath, sources.FixLabel);
  return sources;
}

TImportReport RunImport(const TImportOptions& options, const TImportSources& sources,
                        TImportProgress* progress) {
  TImportProgress silent;
  try {
    // A null progress falls back to the local silent object, which lives as long as the run.
    TImportRun run(options, sources, progress != nullptr ? *progress : silent);
    return run.Run();
  } catch (const TDatError& error) {
    throw TImportError(error.what());
  } catch (const TXMLWriteError& error) {
    throw TImportError(std::string("cannot write ") + options.Output + ": " + error.what());
  }
}

}  // namespace corvandel
