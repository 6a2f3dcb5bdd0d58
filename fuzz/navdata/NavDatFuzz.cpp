// Any bytes as nav.dat: the reader hands out beacons in range or stops with a message naming the
// file and line, never reading outside the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "navdata/DatFuzzCheck.h"
#include "navdata/TNavDatReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvandel;
  using namespace corvandel::datfuzz;
  TDatLineReader lines(std::string_view(reinterpret_cast<const char*>(data), size), kName);
  try {
    TNavDatReader reader(lines);
    TNavaid navaid;
    while (reader.Next(navaid)) {
      Check(!navaid.Ident.empty() && !navaid.Name.empty());
      Check(navaid.RowCode == 2 || navaid.RowCode == 3 || navaid.RowCode == 12 || navaid.RowCode == 13);
      CheckPosition(navaid.Position);
    }
  } catch (const TDatError& error) {
    CheckError(error);
  }
  return 0;
}
