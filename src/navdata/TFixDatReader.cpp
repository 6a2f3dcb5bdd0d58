#include "navdata/TFixDatReader.h"

#include "navdata/TDatRow.h"

namespace corvandel {

namespace {

// From version 1100 on a row names the terminal area and ICAO region after the identifier.
constexpr int kRegionVersion = 1100;

}  // namespace

TFixDatReader::TFixDatReader(TDatLineReader& lines) : Lines(lines) {
  FileHeader = Lines.ReadHeader(TDatKind::Fixes);
}

bool TFixDatReader::Next(TFix& fix) {
  if (Finished) return false;
  const bool regions = FileHeader.Version >= kRegionVersion;
  std::string_view line;
  while (Lines.Next(line)) {
    // Cut into up to six fields: the type code and anything after it stay together in the last.
    const TDatRow row(Lines, line, 6, "intersection");
    if (row.Count() == 0) continue;
    if (row.Count() == 1 && row.Text(0) == "99") {
      Finished = true;
      return false;
    }
    if (regions) {
      row.Require(5, "latitude, longitude, identifier, terminal area and region");
    } else {
      row.Require(3, "latitude, longitude and identifier");
    }
    fix.Position = {row.Latitude(0, "the latitude"), row.Longitude(1, "the longitude")};
    fix.Ident.assign(row.Text(2));
    fix.Line = Lines.LineNumber();
    return true;
  }
  Lines.Fail("the file ends without its closing line \"99\" (it may be cut short)");
}

}  // namespace corvandel
