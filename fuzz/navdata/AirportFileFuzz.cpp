// Any document given as the airport file: loading either builds airports or stops with a
// TAirportFileError, and both ways of searching the beacons build the same airports or stop with
// the same message after the same number of airports.
#include "navdata/TAirportFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corvandel;

struct TResult {
  std::string Error;
  std::vector<std::unique_ptr<TAirport>> Airports;
};

TResult Load(const std::string& text, TNavaidSearch search) {
  TResult result;
  try {
    TAirportFile file;
    file.Parse(text);
    file.ParseErrorDescription();
    file.BuildAirports(result.Airports, {}, search);
  } catch (const TAirportFileError& error) {
    result.Error = error.what();
  }
  return result;
}

template <class T>
bool SameLists(const std::vector<std::unique_ptr<T>>& a, const std::vector<std::unique_ptr<T>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i]->Name != b[i]->Name || a[i]->Latitude != b[i]->Latitude || a[i]->Longitude != b[i]->Longitude) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TResult indexed = Load(text, TNavaidSearch::Indexed);
  const TResult every = Load(text, TNavaidSearch::EveryAirport);
  if (indexed.Error != every.Error || indexed.Airports.size() != every.Airports.size()) std::abort();
  for (std::size_t i = 0; i < indexed.Airports.size(); ++i) {
    const TAirport& a = *indexed.Airports[i];
    const TAirport& b = *every.Airports[i];
    if (a.ICAO != b.ICAO || !SameLists(a.VORs, b.VORs) || !SameLists(a.DMEs, b.DMEs) ||
        !SameLists(a.NDBs, b.NDBs) || !SameLists(a.Intersections, b.Intersections) ||
        !SameLists(a.Runways, b.Runways)) {
      std::abort();
    }
  }
  return 0;
}
