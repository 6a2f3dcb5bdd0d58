// Peak resident memory of one whole load of the world file: the bytes in memory, the document,
// the airports built, everything up to the document being freed again.
#include "navdata/TAirportFile.h"
#include "navdata/WorldFile.h"

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  using namespace corvandel;
  const long atStart = PeakResidentKb();
  const std::string world = bench::ReadWorldFile();
  const long withBytes = PeakResidentKb();
  std::vector<std::unique_ptr<TAirport>> airports;
  {
    TAirportFile file;
    file.Parse(world);
    file.BuildAirports(airports);
  }
  const long afterLoad = PeakResidentKb();
  std::printf("airports: %zu\n", airports.size());
  std::printf("peak resident memory: at start %.1f MB, with the file's bytes %.1f MB, whole load %.1f MB\n",
              atStart / 1024.0, withBytes / 1024.0, afterLoad / 1024.0);
  return 0;
}
