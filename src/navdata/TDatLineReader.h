#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvandel {

// Why a simulator data file (apt.dat, nav.dat, fix.dat) could not be read; the message names the
// file, the line and what was expected there: "apt.dat.gz:1234: land runway (row 100): field 10
// should be the latitude of the first end in degrees, found "4x.5"".
class TDatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The three kinds of data file and the versions of their layouts that the readers know.
enum class TDatKind { Airports, Navaids, Fixes };

// The start of a data file: "I" (or "A"; FlightGear's files may leave that line out), then the
// version line such as "1000 Version - data cycle 2013.10, build 20131335, ... Copyright (c) 2013,
// Robin A. Peel ...".
struct TDatHeader {
  int Version = 0;
  std::string Text;       // the version line as it stands, without its line break
  std::string DataCycle;  // what follows "data cycle" up to the next comma or blank; may be empty
};

// Reads a data file line by line, plain or gzip-compressed (told by its first bytes), without
// holding the whole file: lines are views into a buffer and stay valid until the next call. Line
// breaks may be LF or CR LF. Every failure, including a damaged compressed stream, a line longer
// than kMaxLineBytes and the readers' complaints about a row, is a TDatError naming the file and
// the line.
class TDatLineReader {
 public:
  static constexpr std::size_t kMaxLineBytes = 1 << 20;

  // Opens a file; name is how messages call it (usually the path as given).
  static std::unique_ptr<TDatLineReader> OpenFile(const std::string& path, std::string name);
  // Reads bytes already in memory (not copied; they must outlive the reader) as a plain file.
  TDatLineReader(std::string_view bytes, std::string name);
  ~TDatLineReader();
  TDatLineReader(const TDatLineReader&) = delete;
  TDatLineReader& operator=(const TDatLineReader&) = delete;

  // The next line without its line break; false at the end of the file.
  bool Next(std::string_view& line);
  // Number of the line last returned, counted from 1; 0 before the first.
  std::int64_t LineNumber() const { return Line; }
  // Bytes of (unpacked) text handed out so far.
  std::uint64_t BytesRead() const { return Consumed; }
  const std::string& Name() const { return FileName; }

  // Reads the start of the file up to its version line (blank lines are passed over) and checks the
  // version against the ones known for that kind of file.
  TDatHeader ReadHeader(TDatKind kind);

  // Throws "name:line: problem" for the line last returned (or "name: problem" before the first).
  [[noreturn]] void Fail(const std::string& problem) const;

 private:
  struct TCompressed;
  TDatLineReader(std::unique_ptr<TCompressed> file, std::string name);
  // Moves the unread rest to the front of the buffer and reads more after it; false at the end.
  bool Refill();

  std::unique_ptr<TCompressed> File;  // null when reading from memory
  std::string FileName;
  std::string Buffer;           // owned bytes when reading a file
  const char* Begin = nullptr;  // unread text
  const char* End = nullptr;
  bool AtEnd = false;
  std::int64_t Line = 0;
  std::uint64_t Consumed = 0;
};

// The versions of each kind of file the readers take, as an inclusive range.
struct TDatVersionRange {
  int Lowest;
  int Highest;
};
TDatVersionRange KnownDatVersions(TDatKind kind);
// "apt.dat", "nav.dat" or "fix.dat".
const char* DatKindName(TDatKind kind);

}  // namespace corvandel
