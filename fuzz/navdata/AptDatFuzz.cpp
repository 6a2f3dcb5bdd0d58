// Any bytes as apt.dat: the reader hands out airports with runways in range or stops with a message
// naming the file and line, never reading outside the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "navdata/DatFuzzCheck.h"
#include "navdata/TAptDatReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvandel;
  using namespace corvandel::datfuzz;
  TDatLineReader lines(std::string_view(reinterpret_cast<const char*>(data), size), kName);
  try {
    TAptDatReader reader(lines);
    TAptAirport airport;
    while (reader.Next(airport)) {
      Check(!airport.ICAO.empty() && airport.Line > 0 && airport.Line <= lines.LineNumber());
      for (const TAptRunway& runway : airport.Runways) {
        Check(runway.EndCount == 1 || runway.EndCount == 2);
        for (int i = 0; i < runway.EndCount; ++i) {
          Check(!runway.Ends[static_cast<std::size_t>(i)].Designator.empty());
          CheckPosition(runway.Ends[static_cast<std::size_t>(i)].Position);
        }
        Check(std::isfinite(runway.LengthM) && runway.LengthM >= 0 && std::isfinite(runway.WidthM) &&
              runway.WidthM >= 0 && std::isfinite(runway.HeadingDeg));
      }
      if (const auto point = AirportReferencePoint(airport)) CheckPosition(*point);
    }
    Check(!reader.Next(airport));
  } catch (const TDatError& error) {
    CheckError(error);
  }
  return 0;
}
