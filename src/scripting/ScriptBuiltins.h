#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "scripting/TScriptValue.h"

// The built-in routines and constants of the script language.
namespace corvandel {

enum class TBuiltinId : unsigned char {
  IntToStr,
  StrToInt,
  StrToIntDef,
  FloatToStr,
  StrToFloat,
  Format,
  IntToHex,
  UpperCase,
  LowerCase,
  AnsiUpperCase,
  AnsiLowerCase,
  Trim,
  TrimLeft,
  TrimRight,
  Copy,
  Pos,
  Length,
  Delete,
  Insert,
  StringOfChar,
  QuotedStr,
  SameText,
  CompareText,
  CompareStr,
  Chr,
  Ord,
  Inc,
  Dec,
  Abs,
  Round,
  Trunc,
  Int,
  Frac,
  Sqr,
  Sqrt,
  Odd,
  Now,
  Date,
  Time,
  FormatDateTime,
  DateToStr,
  TimeToStr,
  DateTimeToStr,
  EncodeDate,
  EncodeTime,
  ShowMessage,
  RGB,
  VarToStr,
  Assigned,
  ExceptionMessage
};

struct TBuiltinInfo {
  const char* Name;
  TBuiltinId Id;
  int MinArgs;
  int MaxArgs;
  bool IsFunction;
  unsigned VarArgs;  // bit i: argument i must be a variable, which the routine changes
  int ArrayArg;      // the argument that may be an array constructor [a, b], or -1
};

// Null when `key` (lower case) names no built-in routine.
const TBuiltinInfo* FindBuiltin(const std::string& key);
const TBuiltinInfo& BuiltinInfo(TBuiltinId id);
// True, False, MaxInt and the colour constants clBlack ... clMedGray (0x00BBGGRR).
bool FindBuiltinConstant(const std::string& key, TScriptValue& value);
// Exception, EConvertError, EDivByZero, ...: the classes scripts can raise and catch. Returns
// the class name as declared, or null.
const char* FindExceptionClass(const std::string& key);
// True when class `name` is `ancestor` or derives from it.
bool ExceptionInherits(const std::string& name, const std::string& ancestor);

// What the built-ins need from the running engine.
struct TBuiltinContext {
  std::function<double()> Now;
  size_t MaxStringLength = 0;
  const std::string* ExceptionMessage = nullptr;  // the exception being handled, if any
};

// Runs a built-in whose arguments are all values (every one except Inc, Dec, Delete and Insert).
// `array` holds the elements of an array constructor given for ArrayArg (null when the argument
// was a plain value).
TScriptValue CallBuiltin(TBuiltinId id, const std::vector<TScriptValue>& args,
                         const std::vector<TScriptValue>* array, const TBuiltinContext& context);

// The new value of the variable of Inc/Dec, Delete and Insert.
TScriptValue IncrementValue(const TScriptValue& value, const TScriptValue& delta, bool down);
TScriptValue DeleteFromText(const TScriptValue& text, const TScriptValue& index, const TScriptValue& count);
TScriptValue InsertIntoText(const TScriptValue& piece, const TScriptValue& text, const TScriptValue& index,
                            size_t maxLength);

}  // namespace corvandel
