// Feeds arbitrary bytes to the XML reader and compares everything it produces (tree, error code and
// position, handler calls, factory calls, the three writer layouts) with the plain reference reader
// in tests/xml. The first byte picks the setting: bit 0 a special-tag handler, bit 1 a derived
// element class, bit 2 a document node that already has a child and a value, bit 3 a stretch of the
// text (the next two bytes say how much to leave out at each end) instead of all of it, bit 4 a
// load through a stream that holds the bytes in its buffer against one that hands them out singly,
// and a load of a file holding the bytes against a stream load of them all.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>

#include "xml/TTempFile.h"
#include "xml/TTrickleBuf.h"
#include "xml/TXMLObject.h"
#include "xml/XMLReference.h"

namespace {

void Check(const std::string& diff, std::string_view what) {
  if (diff.empty()) return;
  std::fprintf(stderr, "%.*s differs from the reference: %s\n", static_cast<int>(what.size()), what.data(),
               diff.c_str());
  std::abort();
}

std::string Result(const corvandel::TXMLObject& doc) {
  return std::to_string(doc.ErrorCode) + ":" + std::to_string(doc.ErrorPos) + ":" +
         doc.AsString(0, corvandel::otFile);
}

std::string Loaded(std::istream& stream, std::int64_t count) {
  corvandel::TXMLObject doc;
  doc.LoadFromStream(stream, count);
  return Result(doc) + (stream.good() ? ":good" : ":ended");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvandel::xmlref::DiffOptions;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  std::size_t skip = 1;
  DiffOptions options;
  options.Handler = (flags & 1) != 0;
  options.Derived = (flags & 2) != 0;
  options.Preload = (flags & 4) != 0;
  std::size_t cutFront = 0;
  std::size_t cutBack = 0;
  if ((flags & 8) != 0 && size >= 3) {
    cutFront = data[1] % 8;
    cutBack = data[2] % 8;
    skip = 3;
  }
  const std::string_view text(reinterpret_cast<const char*>(data + skip), size - skip);
  if ((flags & 8) != 0) {
    // Positions may point outside the text on purpose; the reader clamps them.
    options.First = 1 + static_cast<corvandel::xmlref::Pos>(cutFront) - 2;
    options.Last =
        static_cast<corvandel::xmlref::Pos>(text.size()) - static_cast<corvandel::xmlref::Pos>(cutBack) + 2;
  }
  Check(corvandel::xmlref::CompareParse(text, options), "parse");

  if ((flags & 16) != 0) {
    // Ask for a little less than there is, so that both the end of the data and a tail are met.
    const auto count = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(flags >> 5);
    std::istringstream held{std::string(text)};
    corvandel::TTrickleBuf trickle{std::string(text)};
    std::istream trickled(&trickle);
    if (Loaded(held, count) != Loaded(trickled, count)) {
      std::fprintf(stderr, "LoadFromStream differs between a held and a trickled stream\n");
      std::abort();
    }
    const corvandel::TTempFile file(text);
    corvandel::TXMLObject fromFile;
    std::istringstream whole{std::string(text)};
    corvandel::TXMLObject fromStream;
    fromStream.LoadFromStream(whole, static_cast<std::int64_t>(text.size()));
    if (!fromFile.LoadFromFile(file.Path()) || Result(fromFile) != Result(fromStream)) {
      std::fprintf(stderr, "LoadFromFile differs from LoadFromStream over the same bytes\n");
      std::abort();
    }
  }

  // The quote-aware search and the attribute reader on their own, over a stretch from the input.
  if (text.size() >= 2) {
    const std::size_t patternLength = 1 + data[0] % 3;
    const std::string_view pattern = text.substr(0, std::min(patternLength, text.size()));
    const auto n = static_cast<corvandel::xmlref::Pos>(text.size());
    Check(corvandel::xmlref::CompareFindString(pattern, text, n / 3, n - n / 4), "FindString");
    Check(corvandel::xmlref::CompareReadProperties(text, 1 + n / 5, n), "XMLReadProperties");
  }
  return 0;
}
