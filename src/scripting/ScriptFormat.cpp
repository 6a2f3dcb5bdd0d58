/*
 * Expands Object Pascal style format strings against a list of script values. FormatText walks the
 * format once, copying literal runs and handling each '%' specifier: it reads an optional argument
 * index, alignment, width and precision (each number may come from "*"), takes the next argument,
 * renders it by type through Fixed, Scientific or WithThousands, then pads it to the width. The
 * running `next` index is shared by "*", the index form and the specifiers, so an explicit index
 * changes which argument every later specifier takes. Every piece goes through one length-checked
 * append, so an over-long result throws instead of being returned.
 */
#include "scripting/ScriptFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "scripting/EScriptError.h"
#include "scripting/ScriptConvert.h"

namespace corvandel {
namespace {

// Upper bound on the precision of the e, f, g and n types; larger requests are lowered to it,
// which also bounds the buffer that Fixed allocates.
constexpr int kMaxPrecision = 50;

// The message quotes the specifier as far as it was read, for example "%5q" for an unknown type
// letter.
[[noreturn]] void Invalid(std::u32string_view specifier) {
  throw EScriptError("Format '" + EncodeUtf8(specifier) + "' invalid or incompatible with argument",
                     "EConvertError");
}

// Fixed notation with `decimals` digits after the point; locale independent.
std::string Fixed(double value, int decimals) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // 400 characters cover the 309 integral digits of the largest double plus sign and point, and
  // `decimals` more leave room for the fraction.
  std::string buffer(400 + static_cast<size_t>(decimals), '\0');
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "NAN";
  buffer.resize(static_cast<size_t>(end - buffer.data()));
  // A negative value that rounds to zero, such as -0.001 with 2 decimals giving "-0.00", loses its
  // sign and reads "0.00".
  if (buffer[0] == '-' && buffer.find_first_not_of("-0.") == std::string::npos) buffer.erase(0, 1);
  return buffer;
}

// "-d.dddE+ddd" with `digits` significant digits.
std::string Scientific(double value, int digits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  std::array<char, 128> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific, digits < 1 ? 0 : digits - 1);
  if (ec != std::errc()) return "NAN";
  std::string text(buffer.data(), end);
  const size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  int exponent = std::stoi(text.substr(e + 1));
  // The exponent is rewritten with an upper-case E, an explicit sign and at least three digits, so
  // "1.23e+03" becomes "1.23E+003".
  std::string exp = std::to_string(exponent < 0 ? -exponent : exponent);
  if (exp.size() < 3) exp.insert(0, 3 - exp.size(), '0');
  return mantissa + "E" + (exponent < 0 ? "-" : "+") + exp;
}

// Inserts a comma before each group of three integral digits counted back from the point:
// "-1234567.50" becomes "-1,234,567.50". The sign and fraction are kept; "NAN" and "INF" pass
// through, being only three characters.
std::string WithThousands(const std::string& fixed) {
  const bool negative = !fixed.empty() && fixed[0] == '-';
  const size_t start = negative ? 1 : 0;
  size_t point = fixed.find('.');
  if (point == std::string::npos) point = fixed.size();
  std::string integral = fixed.substr(start, point - start);
  std::string grouped;
  for (size_t i = 0; i < integral.size(); ++i) {
    if (i > 0 && (integral.size() - i) % 3 == 0) grouped.push_back(',');
    grouped.push_back(integral[i]);
  }
  return (negative ? "-" : "") + grouped + fixed.substr(point);
}

bool IsNumber(const TScriptValue& v) {
  const auto kind = v.Kind();
  return kind == TScriptValueKind::Integer || kind == TScriptValueKind::Float ||
         kind == TScriptValueKind::DateTime;
}

int64_t IntegerArgument(const TScriptValue& v, std::u32string_view specifier) {
  switch (v.Kind()) {
    case TScriptValueKind::Integer:
      return v.RawInteger();
    case TScriptValueKind::Float: {
      const double d = v.RawFloat();
      // A float is accepted only when whole and within -2147483648..4294967295, so signed and
      // unsigned 32-bit values both pass; 3.5 or 1e10 fall to Invalid.
      if (std::trunc(d) == d && d >= -2147483648.0 && d <= 4294967295.0) return static_cast<int64_t>(d);
      break;
    }
    default:
      break;
  }
  Invalid(specifier);
}

}  // namespace

std::u32string FormatText(std::u32string_view format, const std::vector<TScriptValue>& args,
                          size_t maxLength) {
  std::u32string out;
  size_t next = 0;  // next argument
  size_t i = 0;
  auto append = [&](std::u32string_view text) {
    // The check runs before appending, so `out` never grows past maxLength.
    if (out.size() + text.size() > maxLength) {
      throw EScriptError("String too long (more than " + std::to_string(maxLength) + " characters)");
    }
    out.append(text);
  };
  while (i < format.size()) {
    if (format[i] != U'%') {
      // Copies the whole literal run up to the next '%' in one append.
      const size_t percent = format.find(U'%', i);
      const size_t end = percent == std::u32string_view::npos ? format.size() : percent;
      append(format.substr(i, end - i));
      i = end;
      continue;
    }
    const size_t start = i++;
    if (i < format.size() && format[i] == U'%') {
      append(U"%");
      ++i;
      continue;
    }
    // Reads an index, width or precision. "*" takes the next argument, which must be an integer or
    // a whole float; with no argument left it reports false and leaves `value` as it was. Digits
    // stop adding once the value reaches 100000000, so a long run is consumed without overflowing
    // int.
    auto number = [&](int& value) -> bool {  // digits or "*"
      if (i < format.size() && format[i] == U'*') {
        ++i;
        if (next >= args.size()) return false;
        value = static_cast<int>(IntegerArgument(args[next++], format.substr(start, i - start)));
        return true;
      }
      bool any = false;
      value = 0;
      while (i < format.size() && format[i] >= U'0' && format[i] <= U'9') {
        if (value < 100000000) value = value * 10 + static_cast<int>(format[i] - U'0');
        ++i;
        any = true;
      }
      return any;
    };
    int first = 0;
    bool hasFirst = number(first);
    // A number followed by ':' is a zero-based argument index: "%1:s" formats args[1] and moves
    // `next` there, so the following specifier takes args[2]. A negative index, possible only
    // through "*", is clamped to 0.
    if (hasFirst && i < format.size() && format[i] == U':') {
      ++i;
      next = static_cast<size_t>(first < 0 ? 0 : first);
      hasFirst = false;
    }
    bool leftAlign = false;
    if (i < format.size() && format[i] == U'-') {
      leftAlign = true;
      ++i;
    }
    int width = 0;
    // A number read before any '-' that was not an index is already the width; otherwise the width
    // is read after the '-'.
    if (!hasFirst) {
      hasFirst = number(width);
    } else {
      width = first;
    }
    int precision = -1;
    if (i < format.size() && format[i] == U'.') {
      ++i;
      // A bare '.' means precision 0; -1 remains the marker for no precision.
      if (!number(precision)) precision = 0;
    }
    if (i >= format.size()) Invalid(format.substr(start));
    // ASCII capitals are lowered, so "%D" and "%d" are the same type.
    const char32_t type = format[i] >= U'A' && format[i] <= U'Z' ? format[i] + 32 : format[i];
    ++i;
    const std::u32string_view specifier = format.substr(start, i - start);
    // A negative width, possible only from "*", left-aligns with its magnitude: "%*d" with -5 pads
    // on the right to 5.
    if (width < 0) {
      leftAlign = true;
      width = -width;
    }
    // Width, and for the integer types the zero-padding precision, are checked before any padding
    // is built. The precision > 0 test stops -1, which casts to a huge size_t, from tripping the
    // check.
    if (static_cast<size_t>(width) > maxLength ||
        ((type == U'd' || type == U'u' || type == U'x') && static_cast<size_t>(precision) > maxLength &&
         precision > 0)) {
      throw EScriptError("String too long (more than " + std::to_string(maxLength) + " characters)");
    }
    // Floating point digits beyond these say nothing more.
    if (precision > kMaxPrecision && type != U's' && type != U'd' && type != U'u' && type != U'x') {
      precision = kMaxPrecision;
    }
    if (next >= args.size()) {
      throw EScriptError("No argument for format '" + EncodeUtf8(specifier) + "'", "EConvertError");
    }
    const TScriptValue& arg = args[next++];
    std::u32string piece;
    switch (type) {
      case U'd':
      case U'u':
      case U'x': {
        int64_t value = IntegerArgument(arg, specifier);
        // u and x reinterpret the value as unsigned 32-bit, so -1 prints as 4294967295 or
        // FFFFFFFF.
        if (type == U'u' || type == U'x') value = static_cast<int64_t>(static_cast<uint32_t>(value));
        const bool negative = value < 0;
        std::string digits;
        if (type == U'x') {
          std::array<char, 16> buffer{};
          // Only x reaches here, with a value below 2^32, so at most 8 hex digits are written into
          // the 16-byte buffer.
          const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, 16);
          (void)ec;
          digits.assign(buffer.data(), end);
          for (char& c : digits) {
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
          }
        } else {
          digits = std::to_string(negative ? -value : value);
        }
        // Precision zero-pads the digits and the sign goes before the padding: "%.5d" of -42 gives
        // "-00042".
        if (precision > 0 && static_cast<int>(digits.size()) < precision) {
          digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        }
        piece = AsciiToText((negative ? "-" : "") + digits);
        break;
      }
      case U'e':
      case U'f':
      case U'g':
      case U'n': {
        if (!IsNumber(arg)) Invalid(specifier);
        const double value = arg.AsFloat();
        std::string text;
        // e defaults to 15 significant digits and turns 0 into 1; f and n default to 2 decimals; g
        // takes 15 when the precision is absent or 0.
        if (type == U'e') text = Scientific(value, precision < 0 ? 15 : (precision == 0 ? 1 : precision));
        if (type == U'f') text = Fixed(value, precision < 0 ? 2 : precision);
        if (type == U'n') text = WithThousands(Fixed(value, precision < 0 ? 2 : precision));
        if (type == U'g') text = FloatText(value, precision <= 0 ? 15 : precision);
        piece = AsciiToText(text);
        break;
      }
      case U's': {
        piece = arg.AsText();
        // For s the precision is a maximum length: "%.3s" of "abcdef" gives "abc".
        if (precision >= 0 && piece.size() > static_cast<size_t>(precision))
          piece.resize(static_cast<size_t>(precision));
        break;
      }
      default:
        Invalid(specifier);
    }
    // Pads with spaces up to the width, on the right when left-aligned; a longer piece is kept
    // whole.
    if (piece.size() < static_cast<size_t>(width)) {
      const std::u32string pad(static_cast<size_t>(width) - piece.size(), U' ');
      piece = leftAlign ? piece + pad : pad + piece;
    }
    append(piece);
  }
  return out;
}

}  // namespace corvandel
