/*
 * Turns a data file, gzip-compressed or plain, or a block of bytes already in memory, into
 * numbered lines, and reads and checks its opening version line. OpenFile wraps a zlib handle, and
 * Next pulls chunks through Refill into the owned Buffer. The memory constructor instead points
 * Begin and End at the caller's bytes and starts with AtEnd set, so Refill is never reached for
 * it. Next hands out views that a later Refill may move or overwrite, so a line is only good until
 * the following call. ReadHeader and the row parsers report problems through Fail, which adds the
 * file name and the number of the line last returned.
 */
#include "navdata/TDatLineReader.h"

#include <zlib.h>

#include "navdata/TDatRow.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace corvandel {

namespace {

// Unpacked bytes asked of zlib at a time, and the buffer zlib reads the file through.
constexpr std::size_t kChunkBytes = 1 << 20;
constexpr unsigned kZlibBufferBytes = 1 << 18;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

// zlib reads plain files as they are, so one path serves both.
struct TDatLineReader::TCompressed {
  gzFile Handle = nullptr;
  // Runs when the reader goes away, and also when OpenFile throws after a failed open, in which
  // case Handle is still null and nothing is closed.
  ~TCompressed() {
    if (Handle != nullptr) gzclose(Handle);
  }
};

TDatVersionRange KnownDatVersions(TDatKind kind) {
  switch (kind) {
    case TDatKind::Airports:
      return {850, 1200};
    case TDatKind::Navaids:
      return {810, 1200};
    case TDatKind::Fixes:
      return {600, 1200};
  }
  return {0, 0};
}

const char* DatKindName(TDatKind kind) {
  switch (kind) {
    case TDatKind::Airports:
      return "apt.dat";
    case TDatKind::Navaids:
      return "nav.dat";
    case TDatKind::Fixes:
      return "fix.dat";
  }
  return "?";
}

std::unique_ptr<TDatLineReader> TDatLineReader::OpenFile(const std::string& path, std::string name) {
  auto file = std::make_unique<TCompressed>();
  // errno is cleared first so that a null handle with errno still 0 is reported as out of memory
  // rather than with a leftover error.
  errno = 0;
  file->Handle = gzopen(path.c_str(), "rb");
  if (file->Handle == nullptr) {
    const char* reason = errno != 0 ? std::strerror(errno) : "out of memory";
    throw TDatError(name + ": cannot be opened: " + reason);
  }
  gzbuffer(file->Handle, kZlibBufferBytes);
  return std::unique_ptr<TDatLineReader>(new TDatLineReader(std::move(file), std::move(name)));
}

TDatLineReader::TDatLineReader(std::string_view bytes, std::string name)
    : FileName(std::move(name)), Begin(bytes.data()), End(bytes.data() + bytes.size()), AtEnd(true) {}

TDatLineReader::TDatLineReader(std::unique_ptr<TCompressed> file, std::string name)
    : File(std::move(file)), FileName(std::move(name)) {}

TDatLineReader::~TDatLineReader() = default;

bool TDatLineReader::Next(std::string_view& line) {
  for (;;) {
    // Each pass either hands out a whole line already in the buffer or pulls more bytes through
    // Refill; a last line without a break is handed out only once AtEnd says no more bytes will
    // come. Example: with "1 KXYZ\r\n" unread, stop lands on the LF, the view becomes "1 KXYZ" and
    // Begin moves past the LF.
    const std::size_t available = static_cast<std::size_t>(End - Begin);
    const void* found = available > 0 ? std::memchr(Begin, '\n', available) : nullptr;
    if (found != nullptr || (AtEnd && available > 0)) {
      const char* stop = found != nullptr ? static_cast<const char*>(found) : End;
      if (static_cast<std::size_t>(stop - Begin) > kMaxLineBytes) {
        // Line is counted before failing so the message names the overlong line itself, not the
        // one before it.
        ++Line;
        Fail("the line is longer than 1 MB; this is not a data file of the expected kind");
      }
      line = std::string_view(Begin, static_cast<std::size_t>(stop - Begin));
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Begin = found != nullptr ? stop + 1 : stop;
      // Measured from the start of the line to the new Begin, so in the example above Consumed
      // grows by 8: the CR and LF count as read although the view leaves them out.
      Consumed += static_cast<std::uint64_t>(Begin - line.data());
      ++Line;
      return true;
    }
    if (AtEnd) return false;
    // With no break in sight and more than the limit buffered, the line can only end up too long;
    // stopping here keeps Buffer from growing without bound.
    if (available > kMaxLineBytes) {
      ++Line;
      Fail("the line is longer than 1 MB; this is not a data file of the expected kind");
    }
    // An empty read sets AtEnd; the next pass then hands out any unterminated last line or returns
    // false.
    if (!Refill()) AtEnd = true;
  }
}

bool TDatLineReader::Refill() {
  const std::size_t kept = static_cast<std::size_t>(End - Begin);
  // The unread rest moves to the front first: growing the buffer moves it elsewhere.
  if (kept > 0 && Begin != Buffer.data()) std::memmove(Buffer.data(), Begin, kept);
  if (Buffer.size() < kept + kChunkBytes) Buffer.resize(kept + kChunkBytes);
  const int count = gzread(File->Handle, Buffer.data() + kept, static_cast<unsigned>(kChunkBytes));
  int code = Z_OK;
  const char* reason = gzerror(File->Handle, &code);
  // A fault can show in gzerror even when gzread returned bytes, so both are checked; Z_STREAM_END
  // is a normal end.
  if (count < 0 || (code != Z_OK && code != Z_STREAM_END)) {
    const std::string why = code == Z_ERRNO ? std::strerror(errno) : (reason != nullptr ? reason : "unknown");
    throw TDatError(FileName + ": cannot be read after line " + std::to_string(Line) + ": " + why +
                    (code == Z_BUF_ERROR ? " (the compressed file is cut short)" : ""));
  }
  Begin = Buffer.data();
  End = Buffer.data() + kept + static_cast<std::size_t>(count);
  return count > 0;
}

void TDatLineReader::Fail(const std::string& problem) const {
  if (Line == 0) throw TDatError(FileName + ": " + problem);
  throw TDatError(FileName + ":" + std::to_string(Line) + ": " + problem);
}

TDatHeader TDatLineReader::ReadHeader(TDatKind kind) {
  const std::string kindName = DatKindName(kind);
  const std::string example = " (such as \"1000 Version - data cycle ...\")";
  std::string_view line;
  bool sawMark = false;
  while (Next(line)) {
    std::string_view text = TrimBlanks(line);
    if (Line == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text = TrimBlanks(text.substr(3));
    if (text.empty()) continue;
    // X-Plane writes "I" or "A" before the version line; FlightGear's files may leave it out.
    if (!sawMark && (text == "I" || text == "A")) {
      sawMark = true;
      continue;
    }
    TDatHeader header;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // For "1000 Version - data cycle ..." Version becomes 1000, stop rests on the blank after it
    // and word starts with "Version", so the line is accepted.
    const auto [stop, error] = std::from_chars(first, last, header.Version);
    std::string_view word =
        stop < last ? TrimBlanks(std::string_view(stop, static_cast<std::size_t>(last - stop))) : "";
    word = word.substr(0, 7);
    const bool isVersion = error == std::errc() && stop != first && stop != last &&
                           (*stop == ' ' || *stop == '\t') && (word == "Version" || word == "version");
    if (!isVersion) {
      Fail((sawMark ? "expected the version line of " + kindName
                    : "expected \"I\" or \"A\" and the version line that begin an X-Plane " + kindName +
                          " file") +
           example + ", found \"" + ShownDatText(text) + "\"");
    }
    const TDatVersionRange known = KnownDatVersions(kind);
    if (header.Version < known.Lowest || header.Version > known.Highest) {
      Fail("version " + std::to_string(header.Version) + " of " + kindName +
           " is not one this importer reads (versions " + std::to_string(known.Lowest) + " to " +
           std::to_string(known.Highest) + ")");
    }
    header.Text.assign(text);
    // The 11 bytes of "data cycle " are skipped and the cycle stops at the first comma or blank:
    // "data cycle 2013.10, build ..." gives "2013.10".
    const std::size_t cycle = text.find("data cycle ");
    if (cycle != std::string_view::npos) {
      std::string_view rest = TrimBlanks(text.substr(cycle + 11));
      header.DataCycle.assign(rest.substr(0, rest.find_first_of(", \t")));
    }
    return header;
  }
  // Reached when the lines run out before any version line; Fail never returns, so no value
  // follows it.
  Fail(std::string(sawMark ? "ends before its version line" : "is empty") + "; expected an X-Plane " +
       kindName + " file");
}

}  // namespace corvandel
