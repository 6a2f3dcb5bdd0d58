// Any bytes as fix.dat: the reader hands out intersections in range or stops with a message naming
// the file and line, never reading outside the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "navdata/DatFuzzCheck.h"
#include "navdata/TFixDatReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvandel;
  using namespace corvandel::datfuzz;
  TDatLineReader lines(std::string_view(reinterpret_cast<const char*>(data), size), kName);
  try {
    TFixDatReader reader(lines);
    TFix fix;
    while (reader.Next(fix)) {
      Check(!fix.Ident.empty() && fix.Line == lines.LineNumber());
      CheckPosition(fix.Position);
    }
  } catch (const TDatError& error) {
    CheckError(error);
  }
  return 0;
}
