#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "corvandel-import/TImportOptions.h"

namespace corvandel {

// Why an import stopped: a source that cannot be found or read, a malformed row (the message of the
// reader's TDatError), a selection that names no airport, or an output that cannot be written.
class TImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The three files an import reads, and how the airport file's header names them.
struct TImportSources {
  std::string Origin;  // "FlightGear data", "X-Plane data" or "files named one by one"
  std::string AptPath;
  std::string NavPath;
  std::string FixPath;
  // Inside the source folder ("Airports/apt.dat.gz"), or the bare file name for a file named on the
  // command line: the header names no folder of the user's machine.
  std::string AptLabel;
  std::string NavLabel;
  std::string FixLabel;
};

// Finds the files: an X-Plane folder (Custom Data/ before Resources/default data/; apt.dat from the
// global airports of X-Plane 12 or 11), else a FlightGear data folder (the one given, or Debian's),
// with each file named on the command line replacing the folder's. Throws TImportError when a file
// is missing, naming the places looked at.
TImportSources ResolveImportSources(const TImportOptions& options);

// Told how an import goes, for a progress display; calls come often, the receiver decides what to
// show.
class TImportProgress {
 public:
  virtual ~TImportProgress() = default;
  // Lines of a source file read so far.
  virtual void Reading(const std::string& file, std::int64_t lines);
  // Airports written so far, of all to write.
  virtual void Writing(std::size_t airports, std::size_t total);
};

// What an import wrote and what it left out.
struct TImportReport {
  std::string Output;
  std::uintmax_t Bytes = 0;
  std::size_t Airports = 0;
  std::size_t RunwayEnds = 0;
  std::size_t Intersections = 0;
  std::size_t VORs = 0;
  std::size_t DMEs = 0;
  std::size_t NDBs = 0;
  // Identifiers the airport file cannot hold as element names (with "." or non-ASCII letters, or
  // the names of the file's own groups): every such airport, runway, beacon and intersection of the
  // source files, chosen or not, is passed over.
  std::size_t UnwritableNames = 0;
  // Airports without runways, helipads, datum or tower, and airports whose code came before.
  std::size_t AirportsWithoutPosition = 0;
  std::size_t DuplicateAirports = 0;
};

// Reads the three files, chooses the airports, their intersections and the beacons near them, and
// writes the airport file: first to a temporary file beside it, which then replaces it. Nothing is
// written when reading fails or the selection is empty. Throws TImportError.
TImportReport RunImport(const TImportOptions& options, const TImportSources& sources,
                        TImportProgress* progress = nullptr);

}  // namespace corvandel
