#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "navdata/EarthGeometry.h"
#include "navdata/TDatLineReader.h"

namespace corvandel {

// The three kinds of airport header row.
enum class TAptAirportKind { Land, SeaplaneBase, Heliport };

enum class TAptRunwayKind { Land, Water, Helipad };

struct TAptRunwayEnd {
  std::string Designator;  // "09L", "27R", "36", "H1"; without the "x" placeholder of row 10
  TGeoPoint Position;      // the runway end (for a helipad its centre)
};

// A runway (row 100, or a runway row 10) with both ends, a water runway (row 101) with both ends,
// or a helipad (row 102, or a helipad row 10) with one.
struct TAptRunway {
  TAptRunwayKind Kind = TAptRunwayKind::Land;
  std::array<TAptRunwayEnd, 2> Ends;
  int EndCount = 2;
  double LengthM = 0.0;  // between the ends; for a helipad as the row gives it
  double WidthM = 0.0;
  double HeadingDeg = 0.0;  // true, from the first end towards the second; a helipad's orientation
  std::int64_t Line = 0;
};

// One airport of apt.dat: its header and what the importer takes from the rows up to the next one.
struct TAptAirport {
  TAptAirportKind Kind = TAptAirportKind::Land;
  std::string ICAO;  // the identifier in the header row
  std::string Name;
  std::int64_t Line = 0;  // of the header row
  std::vector<TAptRunway> Runways;
  std::optional<TGeoPoint> Datum;  // "1302 datum_lat" / "datum_lon" (version 1100 on)
  std::optional<TGeoPoint> Tower;  // row 14, the tower viewpoint
};

// The position the importer gives an airport: its datum when the file names one; else the middle of
// the box around its runway and water runway ends; else around its helipads; else its tower
// viewpoint; none when the airport has none of these.
std::optional<TGeoPoint> AirportReferencePoint(const TAptAirport& airport);

// Reads apt.dat (versions 850 to 1200) airport by airport: the headers of land airports (row 1),
// seaplane bases (16) and heliports (17), their runways (row 100, and the older row 10 of version
// 850 and earlier files, whose "xxx" taxiway rows are passed over), water runways (101), helipads
// (102), tower viewpoints (14) and datums (1302). Other rows are passed over. The file must end
// with its "99" line. A row the importer reads that is malformed stops the reading with a
// TDatError naming the line and what was expected.
class TAptDatReader {
 public:
  // Reads and checks the header; throws TDatError.
  explicit TAptDatReader(TDatLineReader& lines);

  const TDatHeader& Header() const { return FileHeader; }
  // The next airport with its rows; false after the last one.
  bool Next(TAptAirport& airport);

 private:
  void ReadHeaderRow(std::string_view line, int code, TAptAirport& airport) const;
  void ReadRow(std::string_view line, int code, TAptAirport& airport);
  void ReadLandRunway(std::string_view line, TAptAirport& airport);
  void ReadWaterRunway(std::string_view line, TAptAirport& airport);
  void ReadHelipad(std::string_view line, TAptAirport& airport);
  void ReadOldRunway(std::string_view line, TAptAirport& airport);
  void ReadTower(std::string_view line, TAptAirport& airport);
  void ReadMetadata(std::string_view line, TAptAirport& airport);

  TDatLineReader& Lines;
  TDatHeader FileHeader;
  void FinishAirport(TAptAirport& airport);

  // The airport whose header row ended the one handed out before.
  TAptAirport Pending;
  bool HasPending = false;
  bool Finished = false;
  // Datum halves of the current airport until both are read.
  std::optional<double> DatumLatitude;
  std::optional<double> DatumLongitude;
};

}  // namespace corvandel
