#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Text and number conversions of the script engine. None of them depends on the process locale:
// "." is always the decimal separator.
namespace corvandel {

// UTF-8 to code points; a byte that does not start a valid sequence is taken as Latin-1.
std::u32string DecodeUtf8(std::string_view utf8);
// Code points to UTF-8 (code points the engine never creates are written as U+FFFD).
std::string EncodeUtf8(std::u32string_view text);
// ASCII text to code points and back (for numbers and names).
std::u32string AsciiToText(std::string_view ascii);

// Lower-case ASCII letters only; the key under which names are looked up.
std::string NameKey(std::string_view name);

// Object Pascal's UpperCase/LowerCase (ASCII letters only) and AnsiUpperCase/AnsiLowerCase
// (also the Latin-1 letters).
std::u32string UpperCaseAscii(std::u32string text);
std::u32string LowerCaseAscii(std::u32string text);
std::u32string UpperCaseLatin(std::u32string text);
std::u32string LowerCaseLatin(std::u32string text);
// Trim removes every character up to and including the space from both ends, as Object Pascal.
std::u32string_view TrimText(std::u32string_view text, bool left = true, bool right = true);

// IntToStr.
std::string IntegerText(int64_t value);
// FloatToStr: general format with 15 significant digits, "1E20" and "1.5E-7" beyond the fixed
// range, "NAN", "INF", "-INF".
std::string FloatText(double value, int precision = 15);

// StrToInt: optional blanks, sign, decimal digits or hexadecimal after "$" or "0x". Hexadecimal
// takes all 32 bits ($FFFFFFFF is -1). False when the text is no such number or out of range.
bool TryParseInteger(std::u32string_view text, int32_t& value);
// StrToFloat: optional blanks around, sign, digits with at most one ".", optional exponent.
bool TryParseFloat(std::u32string_view text, double& value);

// Round half to even, as Object Pascal's Round; false when the result is no 32-bit integer.
bool RoundToInteger(double value, int32_t& result);
// Truncation toward zero; false when out of range.
bool TruncToInteger(double value, int32_t& result);

}  // namespace corvandel
