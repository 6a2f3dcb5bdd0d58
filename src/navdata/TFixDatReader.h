#pragma once

#include <cstdint>
#include <string>

#include "navdata/EarthGeometry.h"
#include "navdata/TDatLineReader.h"

namespace corvandel {

struct TFix {
  std::string Ident;
  TGeoPoint Position;
  std::int64_t Line = 0;
};

// Reads fix.dat (versions 600 to 1200) intersection by intersection: position and identifier, from
// version 1100 on also the terminal area and ICAO region. The file must end with its "99" line. A
// malformed row stops the reading with a TDatError naming the line and what was expected.
class TFixDatReader {
 public:
  // Reads and checks the header; throws TDatError.
  explicit TFixDatReader(TDatLineReader& lines);

  const TDatHeader& Header() const { return FileHeader; }
  // The next intersection; false after the last one.
  bool Next(TFix& fix);

 private:
  TDatLineReader& Lines;
  TDatHeader FileHeader;
  bool Finished = false;
};

}  // namespace corvandel
