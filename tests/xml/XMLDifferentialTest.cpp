// The fast reader against the plain element-by-element procedure (XMLReference) on generated
// documents: clean ones of some size, and small ones full of the cases that trip readers up.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "xml/TTempFile.h"
#include "xml/TXMLObject.h"
#include "xml/XMLReference.h"

namespace corvandel {
namespace {

using xmlref::CompareFindString;
using xmlref::CompareParse;
using xmlref::CompareReadProperties;
using xmlref::DiffOptions;

// Builds random XML-like text from a seeded mt19937, so a failing document index always
// reproduces. Clean keeps to usual layouts and well-matched end tags. Otherwise it also mixes in
// dirty pieces, wrong end tags and byte-level mutations.
class DocumentGenerator {
 public:
  DocumentGenerator(unsigned seed, bool clean) : Rng(seed), Clean(clean) {}

  // Gives an optional special tag (30%), then 1 to 3 top-level items, each text 20% of the time
  // and an element otherwise. A non-clean document is mutated half the time after assembly, so
  // edits can cut across element boundaries.
  std::string Document() {
    std::string out;
    if (Chance(30)) out += Special();
    const int items = 1 + Pick(3);
    for (int i = 0; i < items; ++i)
      out += Chance(20) ? Text() : Element(0);
    if (!Clean && Chance(50)) Mutate(out);
    return out;
  }

 private:
  // Gives a uniform draw from 0 to n-1, so n must be at least 1; Mutate checks for empty text
  // before drawing by its size.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Rng); }
  // Draws 0..99; for example, Chance(30) is true for the 30 draws 0..29.
  bool Chance(int percent) { return Pick(100) < percent; }
  template <std::size_t N>
  const char* From(const char* const (&pool)[N]) {
    return pool[Pick(static_cast<int>(N))];
  }

  // In clean documents 90% of names get the depth appended, so "ab" at depth 2 becomes "ab2". The
  // bare pool names repeat across levels, giving children named like their parents.
  std::string Name(int depth) {
    static const char* const kNames[] = {"a", "b", "A", "ab", "r1", "1x", "n:s", "_u", "x-y", "VOR"};
    // Clean documents mostly give each level its own names, as real files do.
    return Clean && Chance(90) ? From(kNames) + std::to_string(depth) : From(kNames);
  }

  // Joins 0 to 3 pieces, so empty values occur; dirty pieces appear only in non-clean documents,
  // at 15% each.
  std::string Value() {
    static const char* const kClean[] = {"1", "N49 29.87", "p q", "\"\"", ">", "/", "=", "", "x y z"};
    static const char* const kDirty[] = {"<", "</a>", "\"", "</b>", "a\"\"\"b"};
    std::string out;
    const int pieces = Pick(4);
    for (int i = 0; i < pieces; ++i)
      out += !Clean && Chance(15) ? From(kDirty) : From(kClean);
    return out;
  }

  // Adds 0 to 3 attributes, and 20% of their names are empty. Clean documents draw only cases 0
  // and 1, which share the usual layout. The others give spaces around '=', unquoted values, tab
  // separators, bare names and stray quotes; default covers draw 6.
  std::string Attributes() {
    std::string out;
    const int count = Pick(4);
    for (int i = 0; i < count; ++i) {
      const std::string name = Chance(80) ? std::string(From({"lat", "LON", "x", "len", "a b"})) : "";
      switch (Clean ? Pick(2) : Pick(7)) {
        case 0:
        case 1:
          out += " " + name + "=\"" + Value() + "\"";
          break;
        case 2:
          out += " " + name + " = \"" + Value() + "\"";
          break;
        case 3:
          out += " " + name + "=" + Value();
          break;
        case 4:
          out += "\t" + name + "=\"" + Value() + "\"";
          break;
        case 5:
          out += "  " + name;
          break;
        default:
          out += " =\"" + Value() + "\"\"x";
          break;
      }
    }
    return out;
  }

  // Joins 0 to 3 pieces; in non-clean documents each piece is a dirty one 10% of the time.
  std::string Text() {
    static const char* const kClean[] = {" ", "\n  ", "\t", "txt", "x y", ">", "\r\n ", "\"q\"", "/", "="};
    static const char* const kDirty[] = {"\"", "<", "</", "< a>", "<a\n>", "<a.b/>", "</x>", "</a>", "<"};
    std::string out;
    const int pieces = Pick(4);
    for (int i = 0; i < pieces; ++i)
      out += !Clean && Chance(10) ? From(kDirty) : From(kClean);
    return out;
  }

  std::string Special() {
    static const char* const kClean[] = {"<!-- c -->",   "<!-- a > b -->", "<?xml version=\"1.0\"?>",
                                         "<!DOCTYPE r>", "<!-- \"q\" -->", "<?pi?>",
                                         "<!x/>"};
    static const char* const kDirty[] = {"<!-- <a> -->", "<!-- \" -->", "<!--x-->", "<?x\n?>", "<!a <b>>"};
    return !Clean && Chance(30) ? From(kDirty) : From(kClean);
  }

  // From depth 6 on, Pick(2) allows only the two self-closing forms, which bounds recursion; above
  // that, 2 of 5 forms self-close. Each child draw is an element for 0-4, text for 5-7 and a
  // special tag for 8-9.
  std::string Element(int depth) {
    const std::string name = Name(depth);
    std::string out = "<" + name + Attributes();
    const int form = depth >= 6 ? Pick(2) : Pick(5);
    if (form == 0) return out + "/>";
    if (form == 1) return out + " />";
    out += ">";
    const int items = Pick(Clean ? 6 : 4);
    for (int i = 0; i < items; ++i) {
      const int kind = Pick(10);
      out += kind < 5 ? Element(depth + 1) : kind < 8 ? Text() : Special();
    }
    std::string end = name;
    // One end tag in ten in non-clean documents is wrong: half of them use a fixed name, half the
    // right name plus "x".
    if (!Clean && Chance(10)) end = Chance(50) ? std::string(From({"a", "A", "b"})) : name + "x";
    return out + "</" + end + ">";
  }

  // Makes 1 to 3 edits, stopping early if the text empties. Each edit deletes one byte, inserts
  // one of kBytes, or duplicates the following 0 to 11 bytes at the same place.
  void Mutate(std::string& text) {
    static const char kBytes[] = {'<', '>', '"', '/', ' ', '=', 'a', '\n', '!', '?', '\t'};
    const int count = 1 + Pick(3);
    for (int i = 0; i < count && !text.empty(); ++i) {
      const auto at = static_cast<std::size_t>(Pick(static_cast<int>(text.size())));
      switch (Pick(3)) {
        case 0:
          text.erase(at, 1);
          break;
        case 1:
          text.insert(at, 1, kBytes[Pick(sizeof kBytes)]);
          break;
        default:
          // substr cuts the count at the end of the text, and a count of 0 inserts nothing.
          text.insert(at, text.substr(at, static_cast<std::size_t>(Pick(12))));
          break;
      }
    }
  }

  std::mt19937 Rng;
  bool Clean;
};

// Writes newline, CR and tab as backslash escapes so that a failing document prints on one line.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

// Cycles on i % 5 through plain, Handler, Derived, Preload and a stretch. For each i with i % 5 ==
// 4, 7i % 5 is 3, so First is 4. Last is size minus 0, 3, 2 and 1 for i = 4, 9, 14 and 19,
// repeating.
DiffOptions OptionsFor(int i, std::size_t size) {
  DiffOptions options;
  options.Handler = i % 5 == 1;
  options.Derived = i % 5 == 2;
  options.Preload = i % 5 == 3;
  if (i % 5 == 4) {
    options.First = 1 + (i * 7) % 5;
    options.Last = static_cast<xmlref::Pos>(size) - (i * 3) % 4;
  }
  return options;
}

// The tree, result and layout-free text of a load, for comparing two ways of loading.
std::string Loaded(const TXMLObject& doc) {
  // Joins code, position and dump with colons, so a single string comparison checks all three.
  return std::to_string(doc.ErrorCode) + ":" + std::to_string(doc.ErrorPos) + ":" + xmlref::Dump(doc);
}

TEST(Differential, SmallDocumentsWithFaultsAgree) {
  DocumentGenerator generator(1234, false);
  // Every tenth document is also written to a file, and the file load must match a stream load of
  // the same bytes.
  for (int i = 0; i < 6000; ++i) {
    const std::string text = generator.Document();
    const std::string diff = CompareParse(text, OptionsFor(i, text.size()));
    ASSERT_EQ(diff, "") << "document " << i << ": " << Escaped(text);
    if (i % 10 == 0) {
      // A file holding the document loads as a stream over it does.
      const TTempFile file(text);
      TXMLObject fromFile, fromStream;
      ASSERT_TRUE(fromFile.LoadFromFile(file.Path()));
      std::istringstream stream(text);
      fromStream.LoadFromStream(stream, static_cast<std::int64_t>(text.size()));
      ASSERT_EQ(Loaded(fromFile), Loaded(fromStream)) << "document " << i << ": " << Escaped(text);
    }
  }
}

// Concatenates 1 + i % 40 generated documents, so texts hold 1 to 40 documents' worth of top-level
// items.
TEST(Differential, CleanDocumentsAgree) {
  DocumentGenerator generator(99, true);
  for (int i = 0; i < 400; ++i) {
    std::string text;
    const int parts = 1 + i % 40;  // up to some tens of kilobytes
    for (int k = 0; k < parts; ++k)
      text += generator.Document();
    const std::string diff = CompareParse(text, OptionsFor(i, text.size()));
    ASSERT_EQ(diff, "") << "document " << i << ": " << Escaped(text);
  }
}

// Start tags with many attributes of every length, mostly in the usual layout and sometimes not,
// at every distance from the end of the text: the reader takes such tags apart in blocks of bytes.
TEST(Differential, LongAttributeListsAgree) {
  std::mt19937 rng(2024);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const auto chance = [&](int percent) { return pick(100) < percent; };
  const auto run = [&](const char* alphabet, int length) {
    std::string out;
    const std::string chars(alphabet);
    for (int k = 0; k < length; ++k)
      out += chars[static_cast<std::size_t>(pick(static_cast<int>(chars.size())))];
    return out;
  };
  for (int i = 0; i < 4000; ++i) {
    std::string tag = "<e" + std::to_string(i % 7);
    const int count = pick(9);
    for (int k = 0; k < count; ++k) {
      // 90% of attributes get a single space before them. The rest get 0 to 2 characters from
      // space, tab, '/' and 'z', so an attribute can run straight into the previous one.
      tag += chance(90) ? " " : run(" \t/z", pick(3));
      const bool usual = chance(85);
      // Usual names have 0 to 18 letters or underscores; unusual ones have 0 to 5 characters that
      // include '/', '=', quotes and brackets.
      tag += usual ? run("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", pick(19)) : run("ab/=\"<>- ", pick(6));
      tag += usual || chance(50) ? "=\"" : "=";
      tag += usual ? run("0123456789 .NSEW-", pick(21)) : run("ab <>=/\"", pick(8));
      // 3% of values lack a closing quote.
      if (chance(97)) tag += '"';
    }
    // Draws 0-4 give "/>", 5-7 ">", 8 " />", 9 "z>", 10 "z/>", and 11 nothing, so the tag then
    // runs into what follows.
    const int ending = pick(12);
    tag += ending < 5     ? "/>"
           : ending < 8   ? ">"
           : ending == 8  ? " />"
           : ending == 9  ? "z>"
           : ending == 10 ? "z/>"
                          : "";
    std::string text = chance(50) ? "<r>\n " + tag + "\n</r>" : tag;
    // Appends 0 to 89 spaces, so the tag ends at varied distances from the end of the text.
    text += std::string(static_cast<std::size_t>(pick(90)), ' ');
    if (chance(30)) text += "<x a=\"1\"/>";
    const std::string diff = CompareParse(text, OptionsFor(i, text.size()));
    ASSERT_EQ(diff, "") << "document " << i << ": " << Escaped(text);
  }
}

TEST(Differential, FindStringAndAttributeTextAgree) {
  std::mt19937 rng(7);
  const std::string alphabet = "ab\" =</>";
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int i = 0; i < 20000; ++i) {
    std::string text, pattern;
    // Text has 0 to 19 characters and the pattern 0 to 4, both drawn from the eight alphabet
    // characters; an empty pattern or text occurs.
    const int n = pick(20);
    for (int k = 0; k < n; ++k)
      text += alphabet[static_cast<std::size_t>(pick(8))];
    const int m = pick(5);
    for (int k = 0; k < m; ++k)
      pattern += alphabet[static_cast<std::size_t>(pick(8))];
    // Bounds range from -2 to n+2; for n = 0 each is in -2..2. Stretches can therefore start
    // before the text, end past it, or be reversed.
    const xmlref::Pos first = pick(n + 5) - 2;
    const xmlref::Pos last = pick(n + 5) - 2;
    ASSERT_EQ(CompareFindString(pattern, text, first, last), "") << "text " << text;
    ASSERT_EQ(CompareReadProperties(text, first, last), "") << "text " << text;
  }
}

}  // namespace
}  // namespace corvandel
