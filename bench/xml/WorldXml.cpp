#include "WorldXml.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

namespace corvandel::bench {

namespace {

// Adds the "R" in front of digit-led tag names; keeps its state across blocks.
class TTagNameFixer {
 public:
  void Append(std::string& out, std::string_view in) {
    for (char c : in) {
      if (State != kText && c >= '0' && c <= '9') out.push_back('R');
      State = c == '<' ? kAfterLt : State == kAfterLt && c == '/' ? kAfterSlash : kText;
      out.push_back(c);
    }
  }

 private:
  enum { kText, kAfterLt, kAfterSlash } State = kText;
};

}  // namespace

std::string WorldXmlGzPath() {
  return std::string(CORVANDEL_SHARED_DATA) + "/world.xml.gz";
}

std::string ReadWorldXml() {
  gzFile in = gzopen(WorldXmlGzPath().c_str(), "rb");
  if (!in) return {};
  std::string text;
  char block[1 << 16];
  int got = 0;
  while ((got = gzread(in, block, sizeof block)) > 0)
    text.append(block, static_cast<std::size_t>(got));
  gzclose(in);
  return got < 0 ? std::string() : text;
}

bool UnpackWorldXml(const std::string& path, bool forPugixml) {
  gzFile in = gzopen(WorldXmlGzPath().c_str(), "rb");
  if (!in) return false;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    gzclose(in);
    return false;
  }
  TTagNameFixer fixer;
  std::string fixed;
  char block[1 << 16];
  int got = 0;
  bool ok = true;
  while (ok && (got = gzread(in, block, sizeof block)) > 0) {
    std::string_view piece(block, static_cast<std::size_t>(got));
    if (forPugixml) {
      fixed.clear();
      fixer.Append(fixed, piece);
      piece = fixed;
    }
    ok = std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
  }
  gzclose(in);
  ok = std::fclose(out) == 0 && ok && got == 0;
  return ok;
}

std::string PugixmlCopy(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 64);
  TTagNameFixer fixer;
  fixer.Append(out, text);
  return out;
}

}  // namespace corvandel::bench
