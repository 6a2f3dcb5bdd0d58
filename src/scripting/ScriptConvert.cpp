/*
 * Converts script text between UTF-8 bytes and UTF-32 code points, changes letter case, trims, and
 * turns numbers into text and back without using the process locale. Script strings are held as
 * std::u32string with one element per character, so the case, trim and parse functions work on
 * code points, while DecodeUtf8 and EncodeUtf8 sit at the boundary with byte strings. The parsers
 * report failure through a bool and write their output variable only on success, leaving it
 * untouched otherwise.
 */
#include "scripting/ScriptConvert.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace corvandel {

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  // Reserving the byte count is enough, since no input yields more code points than it has bytes.
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    // The lead byte sets the sequence length and the smallest code point that length may encode;
    // 0xC0, 0xC1 and 0xF5 and above leave length at 0 and fall to the Latin-1 path.
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
      cp = b0 & 0x1Fu;
      minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      cp = b0 & 0x0Fu;
      minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      cp = b0 & 0x07u;
      minimum = 0x10000;
    }
    bool valid = length > 0 && i + static_cast<size_t>(length) <= utf8.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto b = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      if ((b & 0xC0u) != 0x80u) {
        valid = false;
      } else {
        cp = (cp << 6) | (b & 0x3Fu);
      }
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below the 0x800 minimum), values past
    // U+10FFFF and surrogates.
    if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (valid) {
      out.push_back(cp);
      i += static_cast<size_t>(length);
    } else {
      // Only the lead byte is consumed, so the bytes after it are examined again on their own; a
      // lone 0xE9 becomes U+00E9.
      out.push_back(b0);  // Latin-1
      ++i;
    }
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  // One byte per code point is a lower bound; longer encodings grow the string.
  out.reserve(text.size());
  for (char32_t cp : text) {
    // Surrogates and values past U+10FFFF have no UTF-8 form, so they are replaced before the
    // length is chosen.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u32string AsciiToText(std::string_view ascii) {
  std::u32string out;
  out.reserve(ascii.size());
  for (char c : ascii)
    out.push_back(static_cast<unsigned char>(c));
  return out;
}

// Only A to Z change; bytes of 0x80 and above, including UTF-8 sequences, pass through unchanged.
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::u32string UpperCaseAscii(std::u32string text) {
  for (char32_t& c : text) {
    if (c >= U'a' && c <= U'z') c -= 32;
  }
  return text;
}

std::u32string LowerCaseAscii(std::u32string text) {
  for (char32_t& c : text) {
    if (c >= U'A' && c <= U'Z') c += 32;
  }
  return text;
}

std::u32string UpperCaseLatin(std::u32string text) {
  for (char32_t& c : text) {
    // Latin-1 lower-case letters sit 32 above their capitals; U+00F7 is the division sign, not a
    // letter, and U+00FF has its capital at U+0178, outside Latin-1. U+00DF is outside the range
    // and stays as it is.
    if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
      c -= 32;
    } else if (c == 0xFF) {
      c = 0x178;
    }
  }
  return text;
}

std::u32string LowerCaseLatin(std::u32string text) {
  for (char32_t& c : text) {
    // U+00D7, the multiplication sign, is skipped, and U+0178 maps back into Latin-1.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
      c += 32;
    } else if (c == 0x178) {
      c = 0xFF;
    }
  }
  return text;
}

// The result views the caller's text, which must outlive it. Control characters count as blanks,
// and an all-blank text gives an empty view.
std::u32string_view TrimText(std::u32string_view text, bool left, bool right) {
  size_t begin = 0;
  size_t end = text.size();
  if (left) {
    while (begin < end && text[begin] <= U' ')
      ++begin;
  }
  if (right) {
    while (end > begin && text[end - 1] <= U' ')
      --end;
  }
  return text.substr(begin, end - begin);
}

std::string IntegerText(int64_t value) {
  return std::to_string(value);
}

// Example: 1234.5 gives "1.23450000000000e+03" from to_chars, the digits 12345 once trailing zeros
// are dropped, and exponent 3, so the fixed branch prints 1234.5.
std::string FloatText(double value, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  // Clamped to 1..17, since a double never needs more than 17 significant decimal digits.
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  // d.ddddde±xx with `precision` significant digits.
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific, precision - 1);
  if (ec != std::errc()) return "NAN";
  const std::string text(buffer.data(), end);
  const size_t ePos = text.find('e');
  // The sign is kept apart so that digits holds only the mantissa digits, without the point.
  const bool negative = text[0] == '-';
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < ePos; ++i) {
    if (text[i] != '.') digits.push_back(text[i]);
  }
  const int exponent = std::stoi(text.substr(ePos + 1));
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  std::string out = negative ? "-" : "";
  // Scientific when the exponent reaches the precision or is below -4: 1e20 gives 1E20 and
  // 0.00000015 gives 1.5E-7, while 0.001 (exponent -3) stays fixed.
  if (exponent >= precision || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) out.append(1, '.').append(digits, 1, std::string::npos);
    out.append(1, 'E').append(std::to_string(exponent));
    return out;
  }
  if (exponent < 0) {
    // For exponent -3 this writes two zeros after the point before the digits, giving 0.001.
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    return out;
  }
  const auto intDigits = static_cast<size_t>(exponent) + 1;
  // Fewer digits than integer places are padded with zeros, so 1.2e4 gives 12000.
  if (digits.size() <= intDigits) {
    out += digits + std::string(intDigits - digits.size(), '0');
  } else {
    out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
  }
  return out;
}

namespace {

bool IsBlank(char32_t c) {
  return c == U' ' || c == U'\t';
}

int HexDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}

}  // namespace

// Only leading blanks are skipped; anything after the digits, a trailing blank included, makes the
// parse fail, as does a sign or prefix with no digits after it.
bool TryParseInteger(std::u32string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) {
    negative = text[i] == U'-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == U'$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == U'0' && (text[i + 1] == U'x' || text[i + 1] == U'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return false;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit =
        hex ? HexDigit(text[i]) : (text[i] >= U'0' && text[i] <= U'9' ? int(text[i] - U'0') : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Stopping at 32 bits keeps the 64-bit accumulator from overflowing on long digit runs.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (hex) {
    const auto bits = static_cast<uint32_t>(magnitude);
    // Hexadecimal is first read as a 32-bit two's complement value, so $FFFFFFFF is -1 and
    // $80000000 is the minimum; a leading '-' then negates that value.
    int64_t signedValue = bits <= 0x7FFFFFFFu ? int64_t(bits) : int64_t(bits) - 0x100000000LL;
    if (negative) signedValue = -signedValue;
    if (signedValue < std::numeric_limits<int32_t>::min() ||
        signedValue > std::numeric_limits<int32_t>::max()) {
      return false;
    }
    value = static_cast<int32_t>(signedValue);
    return true;
  }
  // Decimal allows -2147483648 but rejects 2147483648.
  const int64_t signedValue = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (signedValue < std::numeric_limits<int32_t>::min() ||
      signedValue > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  value = static_cast<int32_t>(signedValue);
  return true;
}

// The text is copied into an ASCII buffer for from_chars, which does not accept '+', so only a '-'
// sign is kept. A number may start or end with the point, as .5 or 5., but needs at least one
// digit.
bool TryParseFloat(std::u32string_view text, double& value) {
  text = TrimText(text);
  std::string ascii;
  size_t i = 0;
  if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) {
    if (text[i] == U'-') ascii.push_back('-');
    ++i;
  }
  int digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c >= U'0' && c <= U'9') {
      ascii.push_back(static_cast<char>(c));
      ++digits;
    } else if (c == U'.' && !point) {
      ascii.push_back('.');
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == U'e' || text[i] == U'E')) {
    ascii.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) {
      ascii.push_back(static_cast<char>(text[i]));
      ++i;
    }
    int expDigits = 0;
    for (; i < text.size() && text[i] >= U'0' && text[i] <= U'9'; ++i) {
      ascii.push_back(static_cast<char>(text[i]));
      ++expDigits;
    }
    if (expDigits == 0) return false;
  }
  if (i != text.size()) return false;
  double result = 0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
  // Results out of the double range fail here.
  if (ec != std::errc() || end != ascii.data() + ascii.size() || std::isinf(result)) return false;
  value = result;
  return true;
}

bool RoundToInteger(double value, int32_t& result) {
  if (std::isnan(value)) return false;
  double whole = std::floor(value);
  const double fraction = value - whole;
  // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, odd) gives -2.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  // Infinities stay outside this range and fail.
  if (whole < -2147483648.0 || whole > 2147483647.0) return false;
  result = static_cast<int32_t>(whole);
  return true;
}

bool TruncToInteger(double value, int32_t& result) {
  if (std::isnan(value)) return false;
  const double whole = std::trunc(value);
  if (whole < -2147483648.0 || whole > 2147483647.0) return false;
  result = static_cast<int32_t>(whole);
  return true;
}

}  // namespace corvandel
