#pragma once

#include <cstdint>
#include <string>

#include "navdata/EarthGeometry.h"
#include "navdata/TDatLineReader.h"

namespace corvandel {

// The radio beacons the console draws, by the group of the airport file they belong to.
enum class TNavaidKind { VOR, DME, NDB };

struct TNavaid {
  TNavaidKind Kind = TNavaidKind::VOR;
  int RowCode = 0;  // 2 NDB, 3 VOR (also VOR-DME and VORTAC), 12 DME of a VOR-DME, VORTAC or ILS, 13 DME
  std::string Ident;
  std::string Name;
  TGeoPoint Position;
  std::int64_t Line = 0;
};

// Reads nav.dat (versions 810 to 1200) beacon by beacon: NDBs (row 2), VORs (3) and DMEs (12 and
// 13, the DME of a VOR-DME, VORTAC or ILS having a row of its own). Localizers, glide slopes,
// markers and the satellite approach rows are passed over. The file must end with its "99" line.
// A malformed beacon row stops the reading with a TDatError naming the line and what was expected.
class TNavDatReader {
 public:
  // Reads and checks the header; throws TDatError.
  explicit TNavDatReader(TDatLineReader& lines);

  const TDatHeader& Header() const { return FileHeader; }
  // The next beacon; false after the last one.
  bool Next(TNavaid& navaid);

 private:
  TDatLineReader& Lines;
  TDatHeader FileHeader;
  bool Finished = false;
};

}  // namespace corvandel
