// Peak resident memory of a whole-world import from Debian's FlightGear data (goal: at most
// 300 MB). Prints the figure; with an argument, the world file is kept there for the console's
// load benchmark (CORVANDEL_WORLD_FILE=that-file navdata_bench).
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "corvandel-import/TImporter.h"

int main(int argc, char** argv) {
  using namespace corvandel;
  namespace fs = std::filesystem;
  TImportOptions options;
  options.World = true;
  options.Quiet = true;
  options.Output =
      argc > 1
          ? argv[1]
          : (fs::temp_directory_path() / ("corvandel-world-" + std::to_string(::getpid()) + ".xml")).string();
  try {
    const TImportReport report = RunImport(options, ResolveImportSources(options));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("airports: %zu, runway ends: %zu, intersections: %zu, VORs: %zu, DMEs: %zu, NDBs: %zu\n",
                report.Airports, report.RunwayEnds, report.Intersections, report.VORs, report.DMEs,
                report.NDBs);
    std::printf("written: %s, %.1f MB\n", options.Output.c_str(), static_cast<double>(report.Bytes) / 1e6);
    std::printf("peak resident memory of the whole import: %.1f MB\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
  } catch (const TImportError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  if (argc <= 1) fs::remove(options.Output);
  return 0;
}
