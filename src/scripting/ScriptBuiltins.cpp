/*
 * Implements the script's built-in routines and named constants. kBuiltins is the table that
 * FindBuiltin searches by name and BuiltinInfo searches by id. CallBuiltin computes a routine's
 * value from already evaluated arguments and raises EScriptError with an Object Pascal class name
 * on bad input. Delete, Insert, Inc and Dec get no value there; IncrementValue, DeleteFromText and
 * InsertIntoText compute their changed values instead. kExceptionClasses holds the exception class
 * tree that FindExceptionClass and ExceptionInherits walk. Strings are UTF-32, so positions and
 * lengths count code points, 1-based as in the script.
 */
#include "scripting/ScriptBuiltins.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "platform/TMessageSeam.h"
#include "scripting/EScriptError.h"
#include "scripting/ScriptConvert.h"
#include "scripting/ScriptDateTime.h"
#include "scripting/ScriptFormat.h"
#include "scripting/ScriptOperators.h"

namespace corvandel {
namespace {

using B = TBuiltinId;

// One row per routine, in the same form. Delete, Insert, Inc and Dec are listed here, but
// CallBuiltin throws for them. Format is the only row whose last value is not -1, and it is the
// only case in CallBuiltin that reads the array argument.
constexpr TBuiltinInfo kBuiltins[] = {
    {"IntToStr", B::IntToStr, 1, 1, true, 0, -1},
    {"StrToInt", B::StrToInt, 1, 1, true, 0, -1},
    {"StrToIntDef", B::StrToIntDef, 2, 2, true, 0, -1},
    {"FloatToStr", B::FloatToStr, 1, 1, true, 0, -1},
    {"StrToFloat", B::StrToFloat, 1, 1, true, 0, -1},
    {"Format", B::Format, 1, 2, true, 0, 1},
    {"IntToHex", B::IntToHex, 1, 2, true, 0, -1},
    {"UpperCase", B::UpperCase, 1, 1, true, 0, -1},
    {"LowerCase", B::LowerCase, 1, 1, true, 0, -1},
    {"AnsiUpperCase", B::AnsiUpperCase, 1, 1, true, 0, -1},
    {"AnsiLowerCase", B::AnsiLowerCase, 1, 1, true, 0, -1},
    {"Trim", B::Trim, 1, 1, true, 0, -1},
    {"TrimLeft", B::TrimLeft, 1, 1, true, 0, -1},
    {"TrimRight", B::TrimRight, 1, 1, true, 0, -1},
    {"Copy", B::Copy, 2, 3, true, 0, -1},
    {"Pos", B::Pos, 2, 2, true, 0, -1},
    {"Length", B::Length, 1, 1, true, 0, -1},
    {"Delete", B::Delete, 3, 3, false, 1u, -1},
    {"Insert", B::Insert, 3, 3, false, 2u, -1},
    {"StringOfChar", B::StringOfChar, 2, 2, true, 0, -1},
    {"QuotedStr", B::QuotedStr, 1, 1, true, 0, -1},
    {"SameText", B::SameText, 2, 2, true, 0, -1},
    {"CompareText", B::CompareText, 2, 2, true, 0, -1},
    {"CompareStr", B::CompareStr, 2, 2, true, 0, -1},
    {"Chr", B::Chr, 1, 1, true, 0, -1},
    {"Ord", B::Ord, 1, 1, true, 0, -1},
    {"Inc", B::Inc, 1, 2, false, 1u, -1},
    {"Dec", B::Dec, 1, 2, false, 1u, -1},
    {"Abs", B::Abs, 1, 1, true, 0, -1},
    {"Round", B::Round, 1, 1, true, 0, -1},
    {"Trunc", B::Trunc, 1, 1, true, 0, -1},
    {"Int", B::Int, 1, 1, true, 0, -1},
    {"Frac", B::Frac, 1, 1, true, 0, -1},
    {"Sqr", B::Sqr, 1, 1, true, 0, -1},
    {"Sqrt", B::Sqrt, 1, 1, true, 0, -1},
    {"Odd", B::Odd, 1, 1, true, 0, -1},
    {"Now", B::Now, 0, 0, true, 0, -1},
    {"Date", B::Date, 0, 0, true, 0, -1},
    {"Time", B::Time, 0, 0, true, 0, -1},
    {"FormatDateTime", B::FormatDateTime, 2, 2, true, 0, -1},
    {"DateToStr", B::DateToStr, 1, 1, true, 0, -1},
    {"TimeToStr", B::TimeToStr, 1, 1, true, 0, -1},
    {"DateTimeToStr", B::DateTimeToStr, 1, 1, true, 0, -1},
    {"EncodeDate", B::EncodeDate, 3, 3, true, 0, -1},
    {"EncodeTime", B::EncodeTime, 4, 4, true, 0, -1},
    {"ShowMessage", B::ShowMessage, 1, 1, false, 0, -1},
    {"RGB", B::RGB, 3, 3, true, 0, -1},
    {"VarToStr", B::VarToStr, 1, 1, true, 0, -1},
    {"Assigned", B::Assigned, 1, 1, true, 0, -1},
    {"ExceptionMessage", B::ExceptionMessage, 0, 0, true, 0, -1},
};

struct TExceptionClass {
  const char* Name;
  const char* Parent;
};

// Each class is listed with its parent name. Exception is the root, with a null parent, which ends
// ExceptionInherits' walk with a false result.
constexpr TExceptionClass kExceptionClasses[] = {
    {"Exception", nullptr},         {"EAbort", "Exception"},       {"EConvertError", "Exception"},
    {"EVariantError", "Exception"}, {"EParserError", "Exception"}, {"EIntError", "Exception"},
    {"EDivByZero", "EIntError"},    {"EIntOverflow", "EIntError"}, {"ERangeError", "EIntError"},
    {"EMathError", "Exception"},    {"EZeroDivide", "EMathError"}, {"EInvalidOp", "EMathError"},
    {"EOverflow", "EMathError"},
};

std::u32string Text(const TScriptValue& v) {
  return v.AsText();
}

// Marked noreturn, so a case that calls it needs no return after it.
[[noreturn]] void ConvertError(const std::string& message) {
  throw EScriptError(message, "EConvertError");
}

// A length equal to maxLength passes; with maxLength 10, a length of 11 throws a plain
// Exception-class error.
void CheckLength(size_t length, size_t maxLength) {
  if (length > maxLength) {
    throw EScriptError("String too long (more than " + std::to_string(maxLength) + " characters)");
  }
}

// When the rounding helper reports that the value does not fit a 32-bit integer, this raises
// ERangeError naming the routine, e.g. "Round: <value> is out of the integer range".
int32_t CheckedRound(double value, bool truncate, const char* name) {
  int32_t result = 0;
  if (truncate ? TruncToInteger(value, result) : RoundToInteger(value, result)) return result;
  throw EScriptError(std::string(name) + ": " + FloatText(value) + " is out of the integer range",
                     "ERangeError");
}

// Only ASCII letters are folded, so accented letters still compare by case. The result is clamped
// to -1, 0 or 1 because compare may return any negative or positive number.
int CompareNoCase(const std::u32string& a, const std::u32string& b) {
  const int c = UpperCaseAscii(a).compare(UpperCaseAscii(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TScriptValue Number(const TScriptValue& v) {
  // Numbers as arithmetic sees them (strings are read as numbers).
  return ApplyUnary(TUnaryOp::Plus, v);
}

}  // namespace

// The index is built once, on the first call, from each entry's NameKey. The caller must therefore
// pass a key in the same NameKey form, and an unknown key gives nullptr.
const TBuiltinInfo* FindBuiltin(const std::string& key) {
  static const std::unordered_map<std::string, const TBuiltinInfo*> index = [] {
    std::unordered_map<std::string, const TBuiltinInfo*> map;
    for (const TBuiltinInfo& info : kBuiltins)
      map.emplace(NameKey(info.Name), &info);
    return map;
  }();
  const auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

// This is a linear search; an id with no row gives the first entry (IntToStr) instead of failing.
const TBuiltinInfo& BuiltinInfo(TBuiltinId id) {
  for (const TBuiltinInfo& info : kBuiltins) {
    if (info.Id == id) return info;
  }
  return kBuiltins[0];
}

// Keys are matched exactly against lower-case names, so the caller passes the name already
// lowered. Colours keep red in the low byte, as RGB below builds them: clred is 0x0000FF. maxint
// is 2147483647.
bool FindBuiltinConstant(const std::string& key, TScriptValue& value) {
  static const std::unordered_map<std::string, int32_t> colours = {
      {"clblack", 0x000000},  {"clmaroon", 0x000080},  {"clgreen", 0x008000},      {"clolive", 0x008080},
      {"clnavy", 0x800000},   {"clpurple", 0x800080},  {"clteal", 0x808000},       {"clgray", 0x808080},
      {"clsilver", 0xC0C0C0}, {"clred", 0x0000FF},     {"cllime", 0x00FF00},       {"clyellow", 0x00FFFF},
      {"clblue", 0xFF0000},   {"clfuchsia", 0xFF00FF}, {"claqua", 0xFFFF00},       {"clwhite", 0xFFFFFF},
      {"clltgray", 0xC0C0C0}, {"cldkgray", 0x808080},  {"clmoneygreen", 0xC0DCC0}, {"clskyblue", 0xF0CAA6},
      {"clcream", 0xF0FBFF},  {"clmedgray", 0xA4A0A0}, {"maxint", 0x7FFFFFFF}};
  if (key == "true" || key == "false") {
    value = TScriptValue::Boolean(key == "true");
    return true;
  }
  const auto found = colours.find(key);
  if (found == colours.end()) return false;
  value = TScriptValue::Integer(found->second);
  return true;
}

// Gives back the table's own spelling of the class name, or nullptr for a name that is not listed.
const char* FindExceptionClass(const std::string& key) {
  for (const TExceptionClass& c : kExceptionClasses) {
    if (NameKey(c.Name) == key) return c.Name;
  }
  return nullptr;
}

// Walks parent links from name until ancestor is met. For EDivByZero against Exception, the walk
// goes EDivByZero, EIntError, Exception and returns true on the third step. The guard bounds the
// walk to 16 steps.
bool ExceptionInherits(const std::string& name, const std::string& ancestor) {
  std::string current = NameKey(name);
  const std::string target = NameKey(ancestor);
  for (int guard = 0; guard < 16; ++guard) {
    if (current == target) return true;
    const char* parent = nullptr;
    bool known = false;
    for (const TExceptionClass& c : kExceptionClasses) {
      if (NameKey(c.Name) == current) {
        parent = c.Parent;
        known = true;
      }
    }
    // Classes the engine does not know (raised by a host) derive from Exception.
    if (!known) parent = "Exception";
    // Reached with a null parent only at Exception, the root, so an unlisted host class such as
    // EMyError tested against EMathError goes EMyError, Exception, then false.
    if (parent == nullptr) return false;
    current = NameKey(parent);
  }
  return false;
}

// Arguments are indexed without checks, so a must already hold as many values as the routine's row
// needs. context supplies the string length limit, the clock and the current exception message.
TScriptValue CallBuiltin(TBuiltinId id, const std::vector<TScriptValue>& a,
                         const std::vector<TScriptValue>* array, const TBuiltinContext& context) {
  const size_t maxLength = context.MaxStringLength;
  switch (id) {
    case B::IntToStr:
      return TScriptValue::Text(AsciiToText(IntegerText(a[0].AsInteger())));
    case B::StrToInt: {
      int32_t value = 0;
      const std::u32string text = Text(a[0]);
      if (!TryParseInteger(text, value))
        ConvertError("'" + EncodeUtf8(text) + "' is not a valid integer value");
      return TScriptValue::Integer(value);
    }
    case B::StrToIntDef: {
      int32_t value = 0;
      // A text that does not parse falls back to the second argument; no error is raised.
      if (!TryParseInteger(Text(a[0]), value)) value = a[1].AsInteger();
      return TScriptValue::Integer(value);
    }
    case B::FloatToStr:
      return TScriptValue::Text(AsciiToText(FloatText(a[0].AsFloat())));
    case B::StrToFloat: {
      double value = 0;
      const std::u32string text = Text(a[0]);
      if (!TryParseFloat(text, value))
        ConvertError("'" + EncodeUtf8(text) + "' is not a valid floating point value");
      return TScriptValue::Float(value);
    }
    case B::Format: {
      // Format takes three forms: with no second argument it formats with no values; with an array
      // argument it uses its elements; otherwise it uses the single value.
      if (a.size() < 2) return TScriptValue::Text(FormatText(Text(a[0]), {}, maxLength));
      if (array != nullptr) return TScriptValue::Text(FormatText(Text(a[0]), *array, maxLength));
      // A single value in place of the array is taken as an array of one.
      return TScriptValue::Text(FormatText(Text(a[0]), {a[1]}, maxLength));
    }
    case B::IntToHex: {
      // The value is read as unsigned 32 bits, so -1 gives FFFFFFFF. The digit count only pads:
      // IntToHex(255, 4) gives "00FF", a value never loses digits, and 0 gives "0".
      const auto value = static_cast<uint32_t>(a[0].AsInteger());
      int digits = a.size() > 1 ? a[1].AsInteger() : 0;
      if (digits > 32) digits = 32;
      std::string hex;
      static const char* kHex = "0123456789ABCDEF";
      for (uint32_t v = value; v != 0; v >>= 4)
        hex.insert(hex.begin(), kHex[v & 15u]);
      if (hex.empty()) hex.push_back('0');
      if (static_cast<int>(hex.size()) < digits) hex.insert(0, static_cast<size_t>(digits) - hex.size(), '0');
      return TScriptValue::Text(AsciiToText(hex));
    }
    case B::UpperCase:
      return TScriptValue::Text(UpperCaseAscii(Text(a[0])));
    case B::LowerCase:
      return TScriptValue::Text(LowerCaseAscii(Text(a[0])));
    case B::AnsiUpperCase:
      return TScriptValue::Text(UpperCaseLatin(Text(a[0])));
    case B::AnsiLowerCase:
      return TScriptValue::Text(LowerCaseLatin(Text(a[0])));
    case B::Trim:
    case B::TrimLeft:
    case B::TrimRight: {
      const std::u32string text = Text(a[0]);
      // Trim strips both ends; TrimLeft keeps the right end and TrimRight keeps the left end.
      return TScriptValue::Text(std::u32string(TrimText(text, id != B::TrimRight, id != B::TrimLeft)));
    }
    case B::Copy: {
      const std::u32string text = Text(a[0]);
      int64_t index = a[1].AsInteger();
      // Without a count, the whole length is taken, and the clamp below cuts it to what is left
      // after index.
      int64_t count = a.size() > 2 ? a[2].AsInteger() : static_cast<int64_t>(text.size());
      // An index below 1 counts as 1. Copy("abcdef", 5, 10) clips the count to 6 - 5 + 1 = 2 and
      // gives "ef"; an index past the end or a count of 0 or less gives ''.
      if (index < 1) index = 1;
      const auto length = static_cast<int64_t>(text.size());
      if (index > length || count <= 0) return TScriptValue::Text({});
      if (count > length - index + 1) count = length - index + 1;
      return TScriptValue::Text(text.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
    }
    case B::Pos: {
      const std::u32string piece = Text(a[0]);
      const std::u32string text = Text(a[1]);
      // An empty piece is never found, so it gives 0 rather than 1.
      if (piece.empty()) return TScriptValue::Integer(0);
      const size_t found = text.find(piece);
      return TScriptValue::Integer(found == std::u32string::npos ? 0 : static_cast<int32_t>(found + 1));
    }
    case B::Length:
      return TScriptValue::Integer(static_cast<int32_t>(Text(a[0]).size()));
    case B::StringOfChar: {
      const std::u32string c = Text(a[0]);
      // The character argument must be exactly one code point; a longer or empty text raises
      // EConvertError.
      if (c.size() != 1) ConvertError("StringOfChar needs a single character");
      const int32_t count = a[1].AsInteger();
      if (count <= 0) return TScriptValue::Text({});
      // The length is checked before the string is built, so a huge count fails without
      // allocating.
      CheckLength(static_cast<size_t>(count), maxLength);
      return TScriptValue::Text(std::u32string(static_cast<size_t>(count), c[0]));
    }
    case B::QuotedStr: {
      std::u32string out = U"'";
      for (char32_t c : Text(a[0])) {
        out.push_back(c);
        // Each quote is doubled, so it's becomes 'it''s'. The length check runs after the two
        // outer quotes are added.
        if (c == U'\'') out.push_back(c);
      }
      out.push_back(U'\'');
      CheckLength(out.size(), maxLength);
      return TScriptValue::Text(std::move(out));
    }
    case B::SameText:
      return TScriptValue::Boolean(CompareNoCase(Text(a[0]), Text(a[1])) == 0);
    case B::CompareText:
      return TScriptValue::Integer(CompareNoCase(Text(a[0]), Text(a[1])));
    case B::CompareStr: {
      // This compares code points with case kept; unlike CompareText, 'a' and 'A' differ.
      const int c = Text(a[0]).compare(Text(a[1]));
      return TScriptValue::Integer(c < 0 ? -1 : (c > 0 ? 1 : 0));
    }
    case B::Chr: {
      const int32_t code = a[0].AsInteger();
      // Code points above 0x10FFFF and the UTF-16 surrogate range D800 to DFFF are rejected, so
      // the result is always one valid code point.
      if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        throw EScriptError("Chr: character code " + IntegerText(code) + " is out of range", "ERangeError");
      }
      return TScriptValue::Text(std::u32string(1, static_cast<char32_t>(code)));
    }
    case B::Ord:
      switch (a[0].Kind()) {
        case TScriptValueKind::Boolean:
          return TScriptValue::Integer(a[0].RawBoolean() ? 1 : 0);
        case TScriptValueKind::Integer:
          return a[0];
        case TScriptValueKind::String:
          if (a[0].RawText().size() == 1)
            return TScriptValue::Integer(static_cast<int32_t>(a[0].RawText()[0]));
          break;
        default:
          break;
      }
      // Floats, longer strings and other kinds end here; for a string the message gives its
      // length, so 'ab' reports length 2.
      throw EScriptError(
          std::string("Ord needs a character, a boolean or an integer, not (") + a[0].TypeName() +
              (a[0].Kind() == TScriptValueKind::String ? " of length " + std::to_string(a[0].RawText().size())
                                                       : "") +
              ")",
          "EConvertError");
    case B::Abs: {
      const TScriptValue n = Number(a[0]);
      if (n.Kind() == TScriptValueKind::Integer) {
        const int64_t v = n.RawInteger();
        // Negation goes through the same unary operator that arithmetic uses, so its handling of
        // the most negative integer matches the script's own minus.
        return v >= 0 ? n : ApplyUnary(TUnaryOp::Negate, n);
      }
      return TScriptValue::Float(std::fabs(n.AsFloat()));
    }
    case B::Round:
      return TScriptValue::Integer(CheckedRound(a[0].AsFloat(), false, "Round"));
    case B::Trunc:
      return TScriptValue::Integer(CheckedRound(a[0].AsFloat(), true, "Trunc"));
    case B::Int:
      return TScriptValue::Float(std::trunc(a[0].AsFloat()));
    case B::Frac: {
      const double v = a[0].AsFloat();
      // The fraction keeps the sign: Frac(-2.75) is -2.75 - (-2) = -0.75.
      return TScriptValue::Float(v - std::trunc(v));
    }
    case B::Sqr: {
      const TScriptValue n = Number(a[0]);
      // The value is squared with the same multiplication the script's operator uses, after
      // strings are read as numbers.
      return ApplyBinary(TBinaryOp::Multiply, n, n, maxLength);
    }
    case B::Sqrt: {
      const double v = a[0].AsFloat();
      if (v < 0)
        throw EScriptError("Invalid floating point operation: Sqrt of a negative number", "EInvalidOp");
      return TScriptValue::Float(std::sqrt(v));
    }
    case B::Odd:
      // A negative odd number also tests true, since -3 & 1 is 1 in two's complement.
      return TScriptValue::Boolean((a[0].AsInteger() & 1) != 0);
    case B::Now:
      return TScriptValue::DateTime(context.Now());
    case B::Date:
      // Date drops the fraction of context.Now() and Time keeps only the fraction, so a Now of
      // 45000.75 gives 45000 and 0.75.
      return TScriptValue::DateTime(std::trunc(context.Now()));
    case B::Time: {
      const double now = context.Now();
      return TScriptValue::DateTime(now - std::trunc(now));
    }
    case B::FormatDateTime:
      return TScriptValue::Text(FormatDateTimeText(Text(a[0]), a[1].AsDateTime(), maxLength));
    case B::DateToStr:
      return TScriptValue::Text(DateText(a[0].AsDateTime()));
    case B::TimeToStr:
      return TScriptValue::Text(TimeText(a[0].AsDateTime()));
    case B::DateTimeToStr:
      return TScriptValue::Text(DateTimeText(a[0].AsDateTime()));
    case B::EncodeDate: {
      double value = 0;
      // Out-of-range parts make the encoder report failure, which becomes EConvertError; the same
      // holds for EncodeTime.
      if (!EncodeDateValue(a[0].AsInteger(), a[1].AsInteger(), a[2].AsInteger(), value)) {
        ConvertError("Invalid argument to date encode");
      }
      return TScriptValue::DateTime(value);
    }
    case B::EncodeTime: {
      double value = 0;
      if (!EncodeTimeValue(a[0].AsInteger(), a[1].AsInteger(), a[2].AsInteger(), a[3].AsInteger(), value)) {
        ConvertError("Invalid argument to time encode");
      }
      return TScriptValue::DateTime(value);
    }
    case B::ShowMessage:
      Messages().ShowMessage(a[0].AsString());
      return {};
    case B::RGB: {
      // Each part keeps only its low 8 bits, with red lowest: RGB(255, 128, 0) is 0x0080FF, and
      // 300 as a part becomes 44.
      const auto r = static_cast<uint32_t>(a[0].AsInteger()) & 0xFFu;
      const auto g = static_cast<uint32_t>(a[1].AsInteger()) & 0xFFu;
      const auto b = static_cast<uint32_t>(a[2].AsInteger()) & 0xFFu;
      return TScriptValue::Integer(static_cast<int32_t>(r | (g << 8) | (b << 16)));
    }
    case B::VarToStr:
      return TScriptValue::Text(Text(a[0]));
    case B::Assigned:
      // An empty value counts as unassigned, and any non-object kind other than empty raises
      // EConvertError.
      if (a[0].Kind() == TScriptValueKind::Empty) return TScriptValue::Boolean(false);
      if (a[0].Kind() != TScriptValueKind::Object) ConvertError("Assigned needs an object reference");
      return TScriptValue::Boolean(!a[0].IsNil());
    case B::ExceptionMessage:
      // With no exception message in the context, the result is an empty string.
      return TScriptValue::String(context.ExceptionMessage ? *context.ExceptionMessage : std::string());
    case B::Delete:
    case B::Insert:
    case B::Inc:
    case B::Dec:
      break;
  }
  // Delete, Insert, Inc and Dec reach this throw; their new values come from DeleteFromText,
  // InsertIntoText and IncrementValue.
  throw EScriptError("Internal error: built-in routine without a value path");
}

TScriptValue IncrementValue(const TScriptValue& value, const TScriptValue& delta, bool down) {
  // Only integers, floats and empty values can be stepped; anything else raises EConvertError
  // naming Inc or Dec.
  if (value.Kind() != TScriptValueKind::Integer && value.Kind() != TScriptValueKind::Empty &&
      value.Kind() != TScriptValueKind::Float) {
    throw EScriptError(std::string(down ? "Dec" : "Inc") + " needs a number, not (" + value.TypeName() + ")",
                       "EConvertError");
  }
  return ApplyBinary(down ? TBinaryOp::Subtract : TBinaryOp::Add, value, delta, 0);
}

TScriptValue DeleteFromText(const TScriptValue& text, const TScriptValue& index, const TScriptValue& count) {
  std::u32string s = text.AsText();
  const int64_t at = index.AsInteger();
  int64_t n = count.AsInteger();
  const auto length = static_cast<int64_t>(s.size());
  // Unlike Copy, an index outside 1 to length leaves the text unchanged instead of being clamped.
  // Delete("abcdef", 3, 10) clips n to 4 and leaves "ab".
  if (at < 1 || at > length || n <= 0) return TScriptValue::Text(std::move(s));
  if (n > length - at + 1) n = length - at + 1;
  s.erase(static_cast<size_t>(at - 1), static_cast<size_t>(n));
  return TScriptValue::Text(std::move(s));
}

TScriptValue InsertIntoText(const TScriptValue& piece, const TScriptValue& text, const TScriptValue& index,
                            size_t maxLength) {
  const std::u32string p = piece.AsText();
  std::u32string s = text.AsText();
  int64_t at = index.AsInteger();
  // The index is clamped into 1 to length + 1, so inserting "X" into "abc" at 9 gives "abcX" and
  // at 0 gives "Xabc".
  if (at < 1) at = 1;
  if (at > static_cast<int64_t>(s.size()) + 1) at = static_cast<int64_t>(s.size()) + 1;
  // The combined length is checked before inserting, so an over-long result raises before any
  // change is made.
  CheckLength(s.size() + p.size(), maxLength);
  s.insert(static_cast<size_t>(at - 1), p);
  return TScriptValue::Text(std::move(s));
}

}  // namespace corvandel
