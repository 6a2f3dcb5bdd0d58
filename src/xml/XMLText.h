#pragma once

// Character sets, the quote-aware search, number conversions and error texts of the XML reader.
// Texts are 8-bit byte strings taken as they are; positions count bytes from 1.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvandel {

// A byte position in a document, counted from 1; 0 means "not found".
using TXMLPos = std::int64_t;

// Characters that may form a tag name.
inline constexpr std::string_view cTagChars =
    "!-0123456789:?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
// White space stripped from both ends of a text value.
inline constexpr std::string_view cSkipChars = "\t\n\r ";

// Result codes of a parse, kept in TXMLObject::ErrorCode.
inline constexpr std::int32_t kXMLOk = 0;
inline constexpr std::int32_t kXMLTagNameCharError = 1;  // a tag name ends on a byte other than " ", "/", ">"
inline constexpr std::int32_t kXMLIllegalTagName = 2;    // "<" is not followed by a name character
inline constexpr std::int32_t kXMLEndTagMissing = 3;     // no matching end tag in the enclosing stretch
inline constexpr std::int32_t kXMLCloseTagMissing = 4;   // a start tag has no closing ">"
inline constexpr std::int32_t kXMLOnlyOneRoot = 5;       // never raised by the parser; for callers
inline constexpr std::int32_t kXMLNestingTooDeep = 6;    // an element would lie deeper than kXMLMaxDepth

// Deepest element level the parser builds below the element it was started on.
inline constexpr int kXMLMaxDepth = 256;

// Byte classes used by the scanners.
enum : std::uint8_t {
  kXMLClsTag = 1,     // member of cTagChars
  kXMLClsSkip = 2,    // member of cSkipChars
  kXMLClsQuote = 4,   // '"'
  kXMLClsLt = 8,      // '<'
  kXMLClsGt = 16,     // '>'
  kXMLClsSpace = 32,  // ' '
  kXMLClsEq = 64,     // '='
};

struct TXMLCharTable {
  std::uint8_t Cls[256];
  std::uint8_t Fold[256];  // ASCII and Latin-1 letters folded to lower case
};

constexpr TXMLCharTable MakeXMLCharTable() {
  TXMLCharTable t{};
  for (char c : cTagChars)
    t.Cls[static_cast<unsigned char>(c)] |= kXMLClsTag;
  for (char c : cSkipChars)
    t.Cls[static_cast<unsigned char>(c)] |= kXMLClsSkip;
  t.Cls[static_cast<unsigned char>('"')] |= kXMLClsQuote;
  t.Cls[static_cast<unsigned char>('<')] |= kXMLClsLt;
  t.Cls[static_cast<unsigned char>('>')] |= kXMLClsGt;
  t.Cls[static_cast<unsigned char>(' ')] |= kXMLClsSpace;
  t.Cls[static_cast<unsigned char>('=')] |= kXMLClsEq;
  for (int i = 0; i < 256; ++i) {
    const bool upper = (i >= 'A' && i <= 'Z') || (i >= 0xC0 && i <= 0xDE && i != 0xD7);
    t.Fold[i] = static_cast<std::uint8_t>(upper ? i + 0x20 : i);
  }
  return t;
}
inline constexpr TXMLCharTable kXMLChars = MakeXMLCharTable();

inline bool IsXMLTagChar(char c) {
  return (kXMLChars.Cls[static_cast<unsigned char>(c)] & kXMLClsTag) != 0;
}
inline bool IsXMLSkipChar(char c) {
  return (kXMLChars.Cls[static_cast<unsigned char>(c)] & kXMLClsSkip) != 0;
}

// Equality ignoring the case of ASCII letters and of the Latin-1 letters 0xC0-0xDE / 0xE0-0xFE
// (except 0xD7 and 0xF7); independent of the process locale.
bool XMLSameText(std::string_view a, std::string_view b);

// First position p >= first at which pattern occurs in text outside double quotes, 0 if none.
// A flag flips at every double quote met at a candidate position; the pattern is compared only while
// outside. Candidates run from first to max(first, last - pattern length + 1): the first candidate is
// always examined. Returns 0 at once for an empty pattern, an empty text or a pattern longer than the
// text. Bytes outside the text never match and never flip the flag.
TXMLPos FindString(std::string_view pattern, std::string_view text, TXMLPos first, TXMLPos last);

// Message for a parse result code, the position written in place of "%d".
std::string XMLErrorDescription(std::int32_t code, TXMLPos pos);

// Number conversions with "." as decimal point whatever the process locale. Leading spaces are
// skipped; the longest leading part that forms a number is converted, 0 when there is none.
double XMLStrToFloat(std::string_view text);
// Decimal with optional sign, or unsigned hexadecimal after "$", "x", "X", "0x" or "0X". Decimal
// values beyond the 32-bit range saturate; hexadecimal values up to FFFFFFFF are taken as 32-bit
// two's complement (so "$FFFFFFFF" gives -1), larger ones saturate at FFFFFFFF.
std::int32_t XMLStrToInt(std::string_view text);

}  // namespace corvandel
