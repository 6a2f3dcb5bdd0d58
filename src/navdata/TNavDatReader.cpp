/*
 * Reads beacons from nav.dat one at a time. The constructor reads the header, whose version picks
 * the row layout used by every later Next call. Next scans lines until it finds a row coded 2, 3,
 * 12 or 13, checks its fields and fills the TNavaid from it. The closing code 99 latches Finished,
 * so later calls return false without reading. Running out of lines before 99 is reported through
 * Lines.Fail.
 */
#include "navdata/TNavDatReader.h"

#include "navdata/TDatRow.h"

namespace corvandel {

namespace {

constexpr int kNDB = 2;
constexpr int kVOR = 3;
constexpr int kDME = 12;
constexpr int kStandAloneDME = 13;
constexpr int kEnd = 99;

// From version 1100 on a beacon row names its terminal area and ICAO region before its name.
constexpr int kRegionVersion = 1100;

}  // namespace

TNavDatReader::TNavDatReader(TDatLineReader& lines) : Lines(lines) {
  FileHeader = Lines.ReadHeader(TDatKind::Navaids);
}

bool TNavDatReader::Next(TNavaid& navaid) {
  if (Finished) return false;
  const bool regions = FileHeader.Version >= kRegionVersion;
  // Field counts include the row code. Before 1100 there are 9 fields (code, latitude, longitude,
  // elevation, frequency, range, number, identifier, name), so the name is field 8. From 1100 on,
  // terminal area and region come before the name, making 11 fields with the name at 10. The name
  // is the last field, so it keeps any spaces it contains.
  const std::size_t fields = regions ? 11 : 9;
  std::string_view line;
  while (Lines.Next(line)) {
    int code = 0;
    // A line for which DatRowCode yields no code is passed over, not treated as an error.
    if (!DatRowCode(Lines, line, code)) continue;
    if (code == kEnd) {
      Finished = true;
      return false;
    }
    // Other row kinds are skipped before they are split, so a malformed localizer or marker row
    // never stops the reading.
    if (code != kNDB && code != kVOR && code != kDME && code != kStandAloneDME) continue;
    const char* what = code == kNDB   ? "NDB (row 2)"
                       : code == kVOR ? "VOR (row 3)"
                       : code == kDME ? "DME (row 12)"
                                      : "DME (row 13)";
    const TDatRow row(Lines, line, fields, what);
    row.Require(fields, regions
                            ? "position, elevation, frequency, range, a number, identifier, terminal area, "
                              "region and name"
                            : "position, elevation, frequency, range, a number, identifier and name");
    // Codes 12 and 13 both become DME; RowCode keeps the difference.
    navaid.Kind = code == kNDB ? TNavaidKind::NDB : code == kVOR ? TNavaidKind::VOR : TNavaidKind::DME;
    navaid.RowCode = code;
    navaid.Position = {row.Latitude(1, "the latitude"), row.Longitude(2, "the longitude")};
    // These four fields are only checked as numbers; their values are not stored.
    row.Number(3, "the elevation in feet");
    row.Number(4, "the frequency");
    row.Number(5, "the range in nautical miles");
    row.Number(6, code == kVOR ? "the slaved variation" : code == kNDB ? "an unused number" : "the DME bias");
    navaid.Ident.assign(row.Text(7));
    navaid.Name.assign(row.Text(fields - 1));
    navaid.Line = Lines.LineNumber();
    return true;
  }
  Lines.Fail("the file ends without its closing line \"99\" (it may be cut short)");
}

}  // namespace corvandel
