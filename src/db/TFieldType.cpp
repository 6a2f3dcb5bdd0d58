/*
 * Maps a column's declared SQL type text to a TFieldType and names each kind for messages. The
 * declared text is first normalised and then looked up as an exact name in a table. Only when that
 * fails is it searched for CHAR, CLOB and TEXT anywhere in it.
 */
#include "db/TFieldType.h"

#include <cctype>
#include <string>

namespace corvandel {
namespace {

// Upper case, the size in parentheses dropped, blanks collapsed to one space and trimmed.
std::string NormalisedType(std::string_view declared) {
  std::string out;
  bool blank = false;
  for (const char c : declared) {
    // Everything from the first parenthesis on is dropped, so "DECIMAL(10,2)" becomes DECIMAL and
    // "NUMERIC(10) UNSIGNED" becomes just NUMERIC.
    if (c == '(') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A run of blanks turns into one space only when a later character follows it, so leading
      // and trailing blanks vanish: " double   precision " gives "DOUBLE PRECISION".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

TFieldType FieldTypeFromDeclared(std::string_view declared) {
  const std::string type = NormalisedType(declared);
  struct TEntry {
    const char* Name;
    TFieldType Type;
  };
  static constexpr TEntry kTypes[] = {
      {"INTEGER", ftInteger},
      {"INT", ftInteger},
      {"SMALLINT", ftSmallint},
      {"TINYINT", ftSmallint},
      {"BIGINT", ftLargeint},
      {"BOOLEAN", ftBoolean},
      {"BOOL", ftBoolean},
      {"REAL", ftFloat},
      {"FLOAT", ftFloat},
      {"DOUBLE", ftFloat},
      {"DOUBLE PRECISION", ftFloat},
      {"NUMERIC", ftCurrency},
      {"DECIMAL", ftCurrency},
      {"MONEY", ftCurrency},
      {"CURRENCY", ftCurrency},
      {"DATE", ftDate},
      {"DATETIME", ftDateTime},
      {"TIMESTAMP", ftDateTime},
      {"TIME", ftTime},
      {"BLOB", ftBlob},
      {"STRING", ftString},
  };
  for (const TEntry& entry : kTypes) {
    if (type == entry.Name) return entry.Type;
  }
  for (const char* text : {"CHAR", "CLOB", "TEXT"}) {
    // Substring matching makes "VARCHAR", "NCHAR" and "CHARACTER VARYING" text, while a name such
    // as "UNSIGNED BIG INT" matches nothing and gives ftUnknown.
    if (type.find(text) != std::string::npos) return ftString;
  }
  return ftUnknown;
}

const char* FieldTypeName(TFieldType type) {
  switch (type) {
    case ftUnknown:
      return "ftUnknown";
    case ftString:
      return "ftString";
    case ftSmallint:
      return "ftSmallint";
    case ftInteger:
      return "ftInteger";
    case ftWord:
      return "ftWord";
    case ftBoolean:
      return "ftBoolean";
    case ftFloat:
      return "ftFloat";
    case ftCurrency:
      return "ftCurrency";
    case ftBCD:
      return "ftBCD";
    case ftDate:
      return "ftDate";
    case ftTime:
      return "ftTime";
    case ftDateTime:
      return "ftDateTime";
    case ftAutoInc:
      return "ftAutoInc";
    case ftBlob:
      return "ftBlob";
    case ftLargeint:
      return "ftLargeint";
  }
  // Reached only for a value outside the enumerators.
  return "ftUnknown";
}

}  // namespace corvandel
